#include "FaceSuggestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

constexpr double Anna = 1, Ben = 2;

FaceDescriptor at(std::initializer_list<std::pair<size_t, float>> values)
{
    FaceDescriptor d {};
    for (const auto &[axis, value] : values)
        d[axis] = value;
    return d;
}

// Anna named twice, as a child (axis 0) and grown up (axis 5), far apart; Ben once (axis 1). Anna and Ben lie
// 0.35 apart, so a face near one of them is also within the threshold of the other, only farther.
std::vector<FaceMatcher::Face> namedFaces()
{
    return {{100, Anna, at({{0, 0.25f}})}, {101, Ben, at({{1, 0.25f}})}, {102, Anna, at({{5, 0.25f}})}};
}

FaceSuggestions::UnnamedFace face(double id, double photo, FaceDescriptor descriptor, double taken = NAN)
{
    return {id, photo, taken, descriptor};
}

const FaceDescriptor likeAnna = at({{0, 0.25f}, {10, 0.1f}}); // Anna 0.1, Ben 0.37
const FaceDescriptor likeGrownUpAnna = at({{5, 0.25f}, {10, 0.1f}});
const FaceDescriptor closerToAnna = at({{0, 0.25f}, {11, 0.05f}}); // Anna 0.05
const FaceDescriptor annaOrBen = at({{0, 0.13f}, {1, 0.12f}}); // Anna 0.170, Ben 0.184
const FaceDescriptor mostlyAnna = at({{0, 0.2f}, {1, 0.05f}}); // Anna 0.071, Ben 0.283
const FaceDescriptor closeToBen = at({{1, 0.25f}, {11, 0.05f}}); // Ben 0.05, Anna 0.357
const FaceDescriptor nobody = at({{10, 0.5f}, {11, 0.5f}});

FaceSuggestions::Input input(std::vector<FaceSuggestions::UnnamedFace> unnamed,
                             std::vector<FaceSuggestions::NamedFace> named = {},
                             std::set<std::pair<double, double>> rejected = {}, std::map<double, double> born = {},
                             double margin = FaceSuggestions::DefaultMargin)
{
    FaceSuggestions::Input in;
    in.unnamed = std::move(unnamed);
    in.named = std::move(named);
    in.rejected = std::move(rejected);
    in.born = std::move(born);
    in.margin = margin;
    return in;
}

using Offers = std::map<double, std::vector<double>>; // face -> people offered, best first

Offers offers(const std::vector<FaceSuggestions::Suggestion> &suggestions)
{
    Offers result;
    for (const auto &s : suggestions)
        for (const auto &m : s.people)
            result[s.faceId].push_back(m.personId);
    return result;
}

struct Row
{
    const char *what;
    FaceSuggestions::Input given;
    Offers expected;
};

TEST(FaceSuggestionsTest, OffersPeopleByTheRulesASuggestionKeeps)
{
    const Row rows[] = {
        {"a face like Anna is offered Anna alone", input({face(10, 1, likeAnna)}), {{10, {Anna}}}},
        {"a face like nobody named is offered nobody", input({face(10, 1, nobody)}), {}},
        {"Anna grown up is found by her later faces", input({face(10, 1, likeGrownUpAnna)}), {{10, {Anna}}}},
        {"two faces like Anna in one photo: the closer gets her, the other its next best",
         input({face(10, 1, likeAnna), face(11, 1, closerToAnna)}), {{10, {Ben}}, {11, {Anna}}}},
        {"the same two faces in two photos are both offered Anna",
         input({face(10, 1, likeAnna), face(11, 2, closerToAnna)}), {{10, {Anna}}, {11, {Anna}}}},
        {"a person rejected for a face is not offered on it again",
         input({face(10, 1, likeAnna)}, {}, {{10, Anna}}), {{10, {Ben}}}},
        {"a rejection holds for that face only",
         input({face(10, 1, likeAnna), face(11, 2, likeAnna)}, {}, {{10, Anna}}), {{10, {Ben}}, {11, {Anna}}}},
        {"two people within the margin are both offered, the nearer first",
         input({face(10, 1, annaOrBen)}), {{10, {Anna, Ben}}}},
        {"beyond the margin only the nearer is offered", input({face(10, 1, mostlyAnna)}), {{10, {Anna}}}},
        {"with no margin a question becomes a guess again",
         input({face(10, 1, annaOrBen)}, {}, {}, {}, 0.0), {{10, {Anna}}}},
        {"a person taken by a closer face of the photo is not the second of a question",
         input({face(10, 1, annaOrBen), face(11, 1, closeToBen)}), {{10, {Anna}}, {11, {Ben}}}},
        {"a person named in the photo is not offered on its other faces",
         input({face(10, 1, likeAnna)}, {{100, 1, Anna}}), {{10, {Ben}}}},
        {"no one is offered on a photo taken before their birth",
         input({face(10, 1, likeAnna, 100)}, {}, {}, {{Anna, 200}}), {{10, {Ben}}}},
        {"a photo taken after the birth is offered the person",
         input({face(10, 1, likeAnna, 300)}, {}, {}, {{Anna, 200}}), {{10, {Anna}}}},
        {"a photo of no known date is offered the person", input({face(10, 1, likeAnna)}, {}, {}, {{Anna, 200}}),
         {{10, {Anna}}}},
    };
    const FaceMatcher matcher(namedFaces());
    for (const Row &row : rows)
        EXPECT_EQ(offers(FaceSuggestions::suggest(matcher, row.given)), row.expected) << row.what;
}

TEST(FaceSuggestionsTest, ComeBestFirstAndTheSameWhateverTheOrderOfTheFaces)
{
    std::mt19937 random(7);
    std::normal_distribution<float> spread(0.0f, 0.12f);
    std::uniform_int_distribution<int> pick(0, 39), photo(0, 299);
    const auto centre = [](int person) { return at({{size_t(person) % 128, 0.5f}, {(size_t(person) * 7 + 3) % 128, 0.3f}}); };
    const auto near = [&](int person) {
        FaceDescriptor d = centre(person);
        for (int k = 0; k < 6; ++k)
            d[size_t(random() % 128)] += spread(random);
        return d;
    };
    std::vector<FaceMatcher::Face> named;
    FaceSuggestions::Input library;
    for (int i = 0; i < 400; ++i) {
        const int person = pick(random);
        const double photoId = photo(random);
        named.push_back({double(1000 + i), double(person), near(person)});
        library.named.push_back({double(1000 + i), photoId, double(person)});
    }
    for (int i = 0; i < 1500; ++i)
        library.unnamed.push_back(face(5000 + i, photo(random), near(pick(random))));
    const FaceMatcher matcher(named);
    const auto suggestions = FaceSuggestions::suggest(matcher, library);
    ASSERT_GT(suggestions.size(), 500u);

    std::map<double, double> photoOf;
    for (const auto &f : library.unnamed)
        photoOf[f.faceId] = f.photoId;
    std::map<double, std::set<double>> peopleIn;
    for (const auto &n : library.named)
        peopleIn[n.photoId].insert(n.personId);
    for (size_t i = 0; i < suggestions.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(suggestions[i - 1].people.front().distance, suggestions[i].people.front().distance);
        }
        for (const auto &m : suggestions[i].people)
            EXPECT_TRUE(peopleIn[photoOf[suggestions[i].faceId]].insert(m.personId).second)
                << "person " << m.personId << " offered twice in photo " << photoOf[suggestions[i].faceId];
    }

    FaceSuggestions::Input shuffled = library;
    std::shuffle(shuffled.unnamed.begin(), shuffled.unnamed.end(), random);
    std::shuffle(named.begin(), named.end(), random);
    EXPECT_EQ(offers(FaceSuggestions::suggest(FaceMatcher(named), shuffled)), offers(suggestions));
}

} // namespace
