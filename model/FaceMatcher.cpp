#include "FaceMatcher.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

    // Each face is measured against the groups found among the faces before it rather than against each of their
    // faces: a group's first face and how far its other faces may lie from it (its reach) rule out the whole group
    // by the triangle inequality, and only a group that may hold a face near is looked into, face by face. Faces
    // come along the distance to the first reference, so that the groups near a face are found early.
    struct Group
    {
        size_t centre = 0;
        double reach = 0; // no face of the group lies farther than this from its centre
        std::vector<size_t> members;
    };
    std::vector<Group> found;
    std::vector<size_t> order(faces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (refs > 0)
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return toReferences[a * refs] < toReferences[b * refs]; });
    const auto bound = [&](size_t a, size_t b) {
        return refs > 0 ? lowerBound(&toReferences[a * refs], &toReferences[b * refs], refs) : 0.0;
    };
    std::vector<size_t> near;
    for (const size_t i : order) {
        near.clear();
        for (size_t g = 0; g < found.size(); ++g) {
            const Group &group = found[g];
            const double within = threshold + group.reach + BoundSlack;
            if (bound(i, group.centre) > within)
                continue;
            const double toCentre = distanceBelow(faces[i].descriptor, faces[group.centre].descriptor, within);
            if (!(toCentre < within))
                continue;
            bool linked = toCentre < threshold;
            for (size_t k = 0; !linked && k < group.members.size(); ++k) {
                const size_t j = group.members[k];
                linked = j != group.centre && bound(i, j) <= threshold + BoundSlack
                    && distanceBelow(faces[i].descriptor, faces[j].descriptor, threshold) < threshold;
            }
            if (linked)
                near.push_back(g);
        }
        if (near.empty()) {
            found.push_back({i, 0, {i}});
            continue;
        }
        // The face joins the largest of the groups it links, and the others join it through the face.
        const size_t into = *std::max_element(near.begin(), near.end(), [&](size_t a, size_t b) {
            return found[a].members.size() < found[b].members.size();
        });
        Group &group = found[into];
        group.reach = std::max(group.reach, faceDistance(faces[i].descriptor, faces[group.centre].descriptor));
        group.members.push_back(i);
        for (const size_t g : near)
            if (g != into) {
                const Group &other = found[g];
                group.reach = std::max(group.reach,
                                       faceDistance(faces[other.centre].descriptor, faces[group.centre].descriptor)
                                           + other.reach);
                group.members.insert(group.members.end(), other.members.begin(), other.members.end());
            }
        std::sort(near.begin(), near.end(), std::greater<>());
        for (const size_t g : near)
            if (g != into) {
                if (g != found.size() - 1)
                    found[g] = std::move(found.back());
                found.pop_back();
            }
    }
    std::map<double, std::vector<double>> byRoot;
    for (const Group &group : found) {
        std::vector<double> ids;
        for (const size_t m : group.members)
            ids.push_back(faces[m].faceId);
        std::sort(ids.begin(), ids.end());
        byRoot[ids.front()] = std::move(ids);
    }
    std::vector<std::vector<double>> result;
    for (auto &[root, members] : byRoot)
        result.push_back(std::move(members));
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    return result;
}
