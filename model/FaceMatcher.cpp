#include "FaceMatcher.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Room for the rounding of computed distances in the bounds the triangle inequality gives: far above the error
// of a sum of 128 squares in double precision, far below any difference between two faces.
constexpr double BoundSlack = 1e-9;

// Reference faces spread out over the faces: the first, then each time the face farthest from those taken.
std::vector<size_t> spreadReferences(const std::vector<FaceMatcher::Face> &faces, size_t count)
{
    std::vector<size_t> taken;
    if (faces.empty())
        return taken;
    std::vector<double> nearest(faces.size(), INFINITY);
    size_t next = 0;
    while (taken.size() < std::min(count, faces.size())) {
        taken.push_back(next);
        double farthest = -1;
        for (size_t i = 0; i < faces.size(); ++i) {
            nearest[i] = std::min(nearest[i], faceDistance(faces[i].descriptor, faces[next].descriptor));
            if (nearest[i] > farthest) {
                farthest = nearest[i];
                next = i;
            }
        }
        if (farthest <= 0)
            break; // every face is one of those taken
    }
    return taken;
}

std::vector<double> distancesTo(const std::vector<FaceMatcher::Face> &faces, const std::vector<FaceDescriptor> &references)
{
    std::vector<double> distances(faces.size() * references.size());
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t r = 0; r < references.size(); ++r)
            distances[i * references.size() + r] = faceDistance(faces[i].descriptor, references[r]);
    return distances;
}

// The largest lower bound on the distance between two faces that their distances to the references give.
double lowerBound(const double *a, const double *b, size_t count)
{
    double bound = 0;
    for (size_t r = 0; r < count; ++r)
        bound = std::max(bound, std::abs(a[r] - b[r]));
    return bound;
}

// The distance when it is below `within`; else some number at least `within` (the sum stops early).
double distanceBelow(const FaceDescriptor &a, const FaceDescriptor &b, double within)
{
    const double limit = std::isinf(within) ? INFINITY : within * within * (1 + 1e-6);
    return std::sqrt(faceSquaredDistance(a, b, limit));
}

struct DisjointSets
{
    std::vector<size_t> parent;
    explicit DisjointSets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t(0)); }
    size_t root(size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    // The smaller index becomes the root, whatever the order the pairs come in.
    void join(size_t a, size_t b)
    {
        a = root(a), b = root(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

} // namespace

FaceMatcher::FaceMatcher(std::vector<Face> namedFaces, double threshold)
    : m_named(std::move(namedFaces))
    , m_threshold(threshold)
{
    std::sort(m_named.begin(), m_named.end(), [](const Face &a, const Face &b) {
        return a.personId != b.personId ? a.personId < b.personId : a.faceId < b.faceId;
    });
    for (size_t i = 0; i < m_named.size(); ++i)
        if (i == 0 || m_named[i].personId != m_named[i - 1].personId)
            m_personStart.push_back(i);
    m_personStart.push_back(m_named.size());
    for (size_t index : spreadReferences(m_named, ReferenceFaces))
        m_references.push_back(m_named[index].descriptor);
    m_referenceDistances = distancesTo(m_named, m_references);
}

std::vector<FaceMatcher::Match> FaceMatcher::nearestPeople(const FaceDescriptor &face, double within, size_t most) const
{
    if (within < 0)
        within = m_threshold;
    const size_t refs = m_references.size();
    std::vector<double> toReferences(refs);
    for (size_t r = 0; r < refs; ++r)
        toReferences[r] = faceDistance(face, m_references[r]);
    std::vector<Match> matches;
    for (size_t p = 0; p + 1 < m_personStart.size(); ++p) {
        Match best {m_named[m_personStart[p]].personId, INFINITY, 0};
        for (size_t i = m_personStart[p]; i < m_personStart[p + 1]; ++i) {
            // Only what can beat both the limit and the person's nearest face so far is measured.
            const double needed = std::min(within, best.distance);
            if (lowerBound(toReferences.data(), &m_referenceDistances[i * refs], refs) > needed + BoundSlack)
                continue;
            const double distance = distanceBelow(face, m_named[i].descriptor, needed);
            if (distance < best.distance) {
                best.distance = distance;
                best.faceId = m_named[i].faceId;
            }
        }
        if (best.distance < within)
            matches.push_back(best);
    }
    std::sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
        return a.distance != b.distance ? a.distance < b.distance : a.personId < b.personId;
    });
    if (matches.size() > most)
        matches.resize(most);
    return matches;
}

std::map<double, int> FaceMatcher::facesNearEachPerson(const std::vector<FaceDescriptor> &faces) const
{
    std::map<double, int> counts;
    for (size_t p = 0; p + 1 < m_personStart.size(); ++p)
        counts[m_named[m_personStart[p]].personId] = 0;
    for (const FaceDescriptor &face : faces)
        for (const Match &match : nearestPeople(face))
            ++counts[match.personId];
    return counts;
}

std::vector<std::vector<double>> FaceMatcher::groups(const std::vector<Face> &unsorted, double threshold)
{
    std::vector<Face> faces = unsorted;
    std::sort(faces.begin(), faces.end(), [](const Face &a, const Face &b) { return a.faceId < b.faceId; });
    std::vector<FaceDescriptor> references;
    for (size_t index : spreadReferences(faces, ReferenceFaces))
        references.push_back(faces[index].descriptor);
    const size_t refs = references.size();
    const std::vector<double> toReferences = distancesTo(faces, references);

    // Along the distance to the first reference, a face can only be near the faces less than the threshold
    // away on that line; the other references rule out most of those before they are measured.
    std::vector<size_t> order(faces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (refs > 0)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return toReferences[a * refs] < toReferences[b * refs]; });
    DisjointSets sets(faces.size());
    for (size_t a = 0; a < order.size(); ++a) {
        const size_t i = order[a];
        for (size_t b = a + 1; b < order.size(); ++b) {
            const size_t j = order[b];
            if (refs > 0 && toReferences[j * refs] - toReferences[i * refs] > threshold + BoundSlack)
                break;
            if (sets.root(i) == sets.root(j))
                continue;
            if (lowerBound(&toReferences[i * refs], &toReferences[j * refs], refs) > threshold + BoundSlack)
                continue;
            if (distanceBelow(faces[i].descriptor, faces[j].descriptor, threshold) < threshold)
                sets.join(i, j);
        }
    }
    std::map<size_t, std::vector<double>> byRoot;
    for (size_t i = 0; i < faces.size(); ++i)
        byRoot[sets.root(i)].push_back(faces[i].faceId);
    std::vector<std::vector<double>> result;
    for (auto &[root, members] : byRoot)
        result.push_back(std::move(members));
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    return result;
}
