#include "FaceMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// A descriptor on one axis: faces on different axes lie sqrt(a^2 + b^2) apart, on one axis |a - b|.
FaceDescriptor onAxis(size_t axis, float value)
{
    FaceDescriptor d {};
    d[axis] = value;
    return d;
}

// Faces of `people` people, each around a point of its own (the points 1 apart, the faces within ~0.35 of
// their point), so that some faces of one person lie beyond the threshold of each other and some of two
// people within it: the answers depend on every face, not on clean clusters.
std::vector<FaceMatcher::Face> clusteredFaces(std::mt19937 &random, int people, int facesEach, double firstId)
{
    std::normal_distribution<float> spread(0.0f, 0.035f);
    std::vector<FaceMatcher::Face> faces;
    for (int p = 0; p < people; ++p)
        for (int f = 0; f < facesEach; ++f) {
            FaceMatcher::Face face;
            face.faceId = firstId + faces.size();
            face.personId = 1000 + p;
            face.descriptor[size_t(p) % 128] = 0.7071f;
            face.descriptor[(size_t(p) * 7 + 3) % 128] += 0.3f * float(p / 128 + 1);
            for (float &v : face.descriptor)
                v += spread(random);
            faces.push_back(face);
        }
    return faces;
}

std::vector<FaceMatcher::Match> bruteNearest(const std::vector<FaceMatcher::Face> &named, const FaceDescriptor &q,
                                             double within)
{
    std::map<double, FaceMatcher::Match> best;
    for (const auto &f : named) {
        const double d = faceDistance(q, f.descriptor);
        auto it = best.find(f.personId);
        if (it == best.end() || d < it->second.distance
            || (d == it->second.distance && f.faceId < it->second.faceId))
            best[f.personId] = {f.personId, d, f.faceId};
    }
    std::vector<FaceMatcher::Match> out;
    for (const auto &[person, match] : best)
        if (match.distance < within)
            out.push_back(match);
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return a.distance != b.distance ? a.distance < b.distance : a.personId < b.personId;
    });
    return out;
}

std::vector<std::vector<double>> bruteGroups(const std::vector<FaceMatcher::Face> &faces, double threshold)
{
    std::vector<int> label(faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        label[i] = int(i);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < faces.size(); ++i)
            for (size_t j = 0; j < faces.size(); ++j)
                if (label[j] < label[i] && faceDistance(faces[i].descriptor, faces[j].descriptor) < threshold) {
                    label[i] = label[j];
                    changed = true;
                }
    }
    std::map<int, std::vector<double>> byLabel;
    for (size_t i = 0; i < faces.size(); ++i)
        byLabel[label[i]].push_back(faces[i].faceId);
    std::vector<std::vector<double>> out;
    for (auto &[l, members] : byLabel) {
        std::sort(members.begin(), members.end());
        out.push_back(members);
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    return out;
}

} // namespace

// The pruning never changes an answer: against measuring every named face, on faces where people overlap.
TEST(FaceMatcher, NearestPeopleAreExactlyThoseOfMeasuringEveryFace)
{
    std::mt19937 random(7);
    const auto named = clusteredFaces(random, 40, 6, 1);
    const auto queries = clusteredFaces(random, 45, 3, 5000); // five people nobody named
    FaceMatcher matcher(named);
    std::vector<FaceMatcher::Face> shuffled = named;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    FaceMatcher fromShuffled(shuffled);
    int withSuggestion = 0;
    for (const auto &q : queries)
        for (double within : {FaceDescriptorThreshold, 0.3, double(INFINITY)}) {
            const auto expected = bruteNearest(named, q.descriptor, within);
            const auto got = matcher.nearestPeople(q.descriptor, within);
            ASSERT_EQ(got.size(), expected.size()) << "face " << q.faceId << " within " << within;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].personId, expected[i].personId);
                EXPECT_EQ(got[i].distance, expected[i].distance);
                EXPECT_EQ(got[i].faceId, expected[i].faceId);
            }
            const auto again = fromShuffled.nearestPeople(q.descriptor, within);
            ASSERT_EQ(again.size(), got.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(again[i].faceId, got[i].faceId) << "the order faces were given in changed an answer";
            if (within == FaceDescriptorThreshold && !got.empty())
                ++withSuggestion;
        }
    EXPECT_GT(withSuggestion, 0) << "the set never puts a face near anyone: the comparison shows nothing";
    EXPECT_EQ(matcher.nearestPeople(queries[0].descriptor, double(INFINITY), 2).size(), 2u);
}

// A hand-made set where each rule decides the answer.
TEST(FaceMatcher, NearestPeopleOrderAndLimits)
{
    // Person 1: faces at 0.1 and 0.5 on axis 0; person 2: one face at 0.2 on axis 1 (0.2236 from the origin);
    // person 3 at 0.2 on axis 2 (a tie with person 2); person 4 at 0.9 on axis 3, beyond the threshold.
    FaceMatcher matcher({{11, 1, onAxis(0, 0.5f)}, {10, 1, onAxis(0, 0.1f)}, {20, 2, onAxis(1, 0.2f)},
                         {30, 3, onAxis(2, 0.2f)}, {40, 4, onAxis(3, 0.9f)}});
    const auto matches = matcher.nearestPeople(FaceDescriptor {});
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].personId, 1);
    EXPECT_EQ(matches[0].faceId, 10) << "a person's distance is that of its nearest named face";
    EXPECT_FLOAT_EQ(float(matches[0].distance), 0.1f);
    EXPECT_EQ(matches[1].personId, 2) << "equal distances: the smaller person first";
    EXPECT_EQ(matches[2].personId, 3);
    EXPECT_EQ(matcher.nearestPeople(FaceDescriptor {}, double(INFINITY)).size(), 4u);
    EXPECT_TRUE(FaceMatcher({}).nearestPeople(FaceDescriptor {}).empty());

    const auto counts = matcher.facesNearEachPerson({onAxis(0, 0.45f), onAxis(0, -0.45f), onAxis(5, 1.0f)});
    EXPECT_EQ(counts, (std::map<double, int> {{1, 2}, {2, 2}, {3, 2}, {4, 0}}));
}

TEST(FaceMatcher, GroupsAreThoseOfLinkingEveryClosePair)
{
    // Groups found among the faces before rule out a face's pairs at once: every shape of library gives the groups of
    // linking each close pair, in whatever order the faces come.
    const auto twice = [](std::vector<FaceMatcher::Face> faces) {
        const size_t count = faces.size();
        for (size_t i = 0; i < count; ++i)
            faces.push_back({faces[i].faceId + 10000, 0, faces[i].descriptor});
        return faces;
    };
    const auto bridged = [](std::mt19937 &random) {
        // Two people 0.9 apart, each tight, then faces between them that link them late.
        std::normal_distribution<float> spread(0.0f, 0.01f);
        std::vector<FaceMatcher::Face> faces;
        for (int i = 0; i < 40; ++i) {
            FaceDescriptor d = onAxis(0, i % 2 ? 0.9f : 0.0f);
            for (float &v : d)
                v += spread(random);
            faces.push_back({double(i + 1), 0, d});
        }
        for (float x : {0.45f, 0.3f, 0.6f})
            faces.push_back({double(faces.size() + 1), 0, onAxis(0, x)});
        return faces;
    };
    const struct
    {
        const char *what;
        std::function<std::vector<FaceMatcher::Face>(std::mt19937 &)> faces;
    } rows[] = {
        {"people of five faces, some linked across", [](std::mt19937 &r) { return clusteredFaces(r, 60, 5, 1); }},
        {"large people", [](std::mt19937 &r) { return clusteredFaces(r, 8, 60, 1); }},
        {"mostly faces alone", [](std::mt19937 &r) {
             auto faces = clusteredFaces(r, 300, 1, 1);
             const auto more = clusteredFaces(r, 20, 10, 1000);
             faces.insert(faces.end(), more.begin(), more.end());
             return faces;
         }},
        {"every face twice", [&](std::mt19937 &r) { return twice(clusteredFaces(r, 30, 3, 1)); }},
        {"two people linked through faces between them", bridged},
        {"one face", [](std::mt19937 &r) { return clusteredFaces(r, 1, 1, 1); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::mt19937 random(11);
        auto faces = row.faces(random);
        const auto expected = bruteGroups(faces, FaceDescriptorThreshold);
        EXPECT_EQ(FaceMatcher::groups(faces), expected);
        std::shuffle(faces.begin(), faces.end(), random);
        EXPECT_EQ(FaceMatcher::groups(faces), expected) << "the order faces were given in changed the groups";
    }
    {
        std::mt19937 random(11);
        const auto faces = rows[0].faces(random);
        EXPECT_LT(bruteGroups(faces, FaceDescriptorThreshold).size(), faces.size())
            << "no two faces linked: the comparison shows nothing";
        const auto linked = bridged(random);
        EXPECT_EQ(bruteGroups(linked, FaceDescriptorThreshold).size(), 1u) << "the bridge links nothing";
    }

    // A chain links faces farther apart than the threshold; a pair exactly at the threshold is not linked.
    const std::vector<FaceMatcher::Face> chain {
        {3, 0, onAxis(0, 0.75f)}, {1, 0, onAxis(0, 0.0f)}, {2, 0, onAxis(0, 0.375f)}, {4, 0, onAxis(1, 0.375f)},
        {5, 0, onAxis(1, 0.875f)}, {6, 0, onAxis(7, 5.0f)}};
    EXPECT_EQ(FaceMatcher::groups(chain, 0.5),
              (std::vector<std::vector<double>> {{1, 2, 3, 4}, {5}, {6}}));
    EXPECT_EQ(FaceMatcher::groups(chain, 0.5000001),
              (std::vector<std::vector<double>> {{1, 2, 3, 4, 5}, {6}}));
    EXPECT_TRUE(FaceMatcher::groups({}).empty());
}
