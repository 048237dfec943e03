#include "FaceSuggestionIndex.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Face = FaceSuggestionIndex::Face;

// What FaceSuggestions answers for these faces built from scratch, as (face, person, distance, named face) rows.
using Rows = std::vector<std::tuple<double, double, double, double>>;

Rows rowsOf(const std::vector<FaceSuggestions::Suggestion> &suggestions)
{
    Rows rows;
    for (const auto &s : suggestions)
        for (const auto &m : s.people)
            rows.emplace_back(s.faceId, m.personId, m.distance, m.faceId);
    return rows;
}

Rows fromScratch(const std::map<double, Face> &faces, const std::set<std::pair<double, double>> &rejected,
                 const std::map<double, double> &born)
{
    std::vector<FaceMatcher::Face> named;
    FaceSuggestions::Input input;
    for (const auto &[id, face] : faces) {
        if (face.personId) {
            named.push_back({id, *face.personId, face.descriptor});
            input.named.push_back({id, face.photoId, *face.personId});
        } else {
            input.unnamed.push_back({id, face.photoId, face.taken, face.descriptor});
        }
    }
    input.rejected = rejected;
    input.born = born;
    return rowsOf(FaceSuggestions::suggest(FaceMatcher(named), input));
}

// People's faces scattered round a centre each; some pairs of people close enough to make questions between two.
struct Library
{
    std::mt19937 random {11};
    std::map<double, Face> faces;

    FaceDescriptor near(int person)
    {
        FaceDescriptor d {};
        d[size_t(person / 2)] = 0.5f; // people 2k and 2k+1 share an axis: close, as siblings
        d[size_t(64 + person)] = 0.12f;
        std::normal_distribution<float> spread(0.0f, 0.1f);
        for (int k = 0; k < 5; ++k)
            d[size_t(random() % 128)] += spread(random);
        return d;
    }

    Library(int count, int people, int photos)
    {
        for (int i = 0; i < count; ++i) {
            const int person = int(random() % unsigned(people));
            Face face {double(100 + i), double(random() % unsigned(photos)), double(random() % 1000), std::nullopt,
                       near(person)};
            if (random() % 3 == 0)
                face.personId = double(person + 1);
            faces[face.faceId] = face;
        }
    }
};

TEST(FaceSuggestionIndexTest, EachChangeAnswersAsASuggestionMadeFromScratch)
{
    Library library(600, 8, 150);
    std::set<std::pair<double, double>> rejected;
    std::map<double, double> born;
    FaceSuggestionIndex index;
    index.reset({}, {}, {});
    std::vector<Face> all;
    for (const auto &[id, face] : library.faces)
        all.push_back(face);
    index.reset(all, rejected, born);
    ASSERT_EQ(rowsOf(index.suggestions()), fromScratch(library.faces, rejected, born));
    ASSERT_GT(index.suggestions().size(), 100u);

    std::mt19937 &random = library.random;
    const auto anyFace = [&] {
        auto it = library.faces.begin();
        std::advance(it, random() % library.faces.size());
        return it->first;
    };
    for (int step = 0; step < 400; ++step) {
        const int what = int(random() % 7);
        const double id = anyFace();
        Face &face = library.faces[id];
        std::string did;
        if (what <= 1) {
            face.personId = double(random() % 8 + 1);
            index.update(face);
            did = "named";
        } else if (what == 2) {
            face.personId.reset();
            index.update(face);
            did = "name taken back";
        } else if (what == 3) {
            const double person = double(random() % 8 + 1);
            const bool no = random() % 4 != 0;
            if (no)
                rejected.insert({id, person});
            else
                rejected.erase({id, person});
            index.setRejected(id, person, no);
            did = "rejected or not";
        } else if (what == 4) {
            const double person = double(random() % 8 + 1);
            const double date = random() % 3 == 0 ? NAN : double(random() % 1000);
            if (std::isnan(date))
                born.erase(person);
            else
                born[person] = date;
            index.setBorn(person, date);
            did = "date of birth";
        } else if (what == 5) {
            index.remove(id);
            library.faces.erase(id);
            did = "removed";
        } else {
            face.photoId = double(random() % 150);
            index.update(face);
            did = "moved to another photo";
        }
        ASSERT_EQ(rowsOf(index.suggestions()), fromScratch(library.faces, rejected, born))
            << "step " << step << ": face " << id << " " << did;
    }

    // Many faces changed at once take the other road and come to the same.
    std::vector<Face> changed;
    for (auto &[id, face] : library.faces) {
        if (random() % 2 == 0) {
            face.personId = random() % 2 ? std::optional<double>() : double(random() % 8 + 1);
            changed.push_back(face);
        }
    }
    ASSERT_GT(changed.size(), 256u);
    index.update(changed);
    EXPECT_EQ(rowsOf(index.suggestions()), fromScratch(library.faces, rejected, born));

    // What a comparison with the library goes by: the index holds each face as it is, and no other state of it.
    EXPECT_EQ(index.faceIds().size(), library.faces.size());
    for (const auto &[id, face] : library.faces) {
        ASSERT_TRUE(index.holds(face)) << "face " << id;
        Face renamed = face, moved = face, redescribed = face;
        renamed.personId = face.personId ? std::optional<double>() : std::optional<double>(1);
        moved.photoId += 1000;
        redescribed.descriptor[3] += 0.01f;
        EXPECT_FALSE(index.holds(renamed) || index.holds(moved) || index.holds(redescribed)) << "face " << id;
    }
}

} // namespace
