/*
 * Turns the people near each unnamed face into suggestions, one photo at a time. Indexes of the
 * unnamed faces are sorted so that the faces of one photo stand together, and each such run
 * gathers its allowed face and person pairs, nearest first. Two greedy passes over those pairs
 * share the set of people already offered in the photo: the first gives faces their best free
 * person, the second may add a runner-up. Nothing carries over between photos, and a last sort
 * orders the whole answer.
 */
#include "FaceSuggestions.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

struct Candidate
{
    size_t face = 0; // index into the input's unnamed faces
    FaceMatcher::Match match;
};

// Strictly before: a photo taken exactly at the date of birth still allows the person. An unknown
// time or date of birth rules nobody out.
bool bornAfter(const std::map<double, double> &born, double personId, double taken)
{
    if (std::isnan(taken))
        return false;
    const auto it = born.find(personId);
    return it != born.end() && !std::isnan(it->second) && taken < it->second;
}

} // namespace

std::vector<FaceSuggestions::Suggestion> FaceSuggestions::suggest(const FaceMatcher &matcher, const Input &input)
{
    // The lambda holds references to the matcher and the input, which is enough because it is only
    // called while the other overload runs.
    return suggest([&](size_t index) { return matcher.nearestPeople(input.unnamed[index].descriptor); }, input);
}

std::vector<FaceSuggestions::Suggestion> FaceSuggestions::suggest(const NearestPeople &nearest, const Input &input)
{
    const auto &faces = input.unnamed;
    std::map<double, std::set<double>> namedIn;
    for (const NamedFace &named : input.named)
        namedIn[named.photoId].insert(named.personId);

    // One photo at a time: what one face gets is taken from the others of its photo.
    std::vector<size_t> order(faces.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The face identifier as second key makes the order within a photo independent of the order of
    // the input.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::tie(faces[a].photoId, faces[a].faceId) < std::tie(faces[b].photoId, faces[b].faceId);
    });

    std::vector<Suggestion> suggestions;
    for (size_t first = 0; first < order.size();) {
        const double photoId = faces[order[first]].photoId;
        size_t end = first;
        while (end < order.size() && faces[order[end]].photoId == photoId)
            ++end;
        const auto namedHere = namedIn.find(photoId);

        std::vector<Candidate> candidates;
        for (size_t k = first; k < end; ++k) {
            const UnnamedFace &face = faces[order[k]];
            for (const FaceMatcher::Match &match : nearest(order[k])) {
                // Pairs are dropped before the passes, so a person ruled out for a face neither
                // takes up that face's place nor blocks that person for another face.
                if (input.rejected.count({face.faceId, match.personId})
                    || bornAfter(input.born, match.personId, face.taken)
                    || (namedHere != namedIn.end() && namedHere->second.count(match.personId)))
                    continue;
                candidates.push_back({order[k], match});
            }
        }
        // Pairs of all the photo's faces are sorted together, so the passes compare faces with
        // each other and not just people for one face. Equal distances fall back on the
        // identifiers.
        std::sort(candidates.begin(), candidates.end(), [&](const Candidate &a, const Candidate &b) {
            return std::tie(a.match.distance, faces[a.face].faceId, a.match.personId)
                 < std::tie(b.match.distance, faces[b.face].faceId, b.match.personId);
        });

        // The nearest pairs first: each face its best person that no nearer face of the photo took.
        std::map<size_t, std::vector<FaceMatcher::Match>> chosen;
        std::set<double> offered;
        // Say face 1 lies 0.20 from A and 0.23 from B, and face 2 lies 0.25 from A and 0.30 from
        // B. Face 1 takes A, its pair with B is skipped as it already has someone, face 2 finds A
        // offered and takes B.
        for (const Candidate &candidate : candidates) {
            if (chosen.count(candidate.face) || offered.count(candidate.match.personId))
                continue;
            chosen[candidate.face] = {candidate.match};
            offered.insert(candidate.match.personId);
        }
        // Then beside it the next person within the margin, when no other face of the photo is offered that one.
        for (const Candidate &candidate : candidates) {
            // A face's own first person is in the offered set, so it cannot be added twice. In the
            // example above B is gone to face 2, so face 1 keeps A alone although B is only 0.03
            // farther. This pass must wait for the first to finish, or a runner-up could take
            // another face's best person.
            const auto it = chosen.find(candidate.face);
            if (it == chosen.end() || it->second.size() != 1 || offered.count(candidate.match.personId))
                continue;
            if (candidate.match.distance - it->second.front().distance > input.margin)
                continue;
            it->second.push_back(candidate.match);
            offered.insert(candidate.match.personId);
        }

        for (auto &[face, people] : chosen)
            suggestions.push_back({faces[face].faceId, std::move(people)});
        first = end;
    }

    // Reading the front is valid because an entry in chosen is made with one person already in it.
    std::sort(suggestions.begin(), suggestions.end(), [](const Suggestion &a, const Suggestion &b) {
        return std::tie(a.people.front().distance, a.faceId) < std::tie(b.people.front().distance, b.faceId);
    });
    return suggestions;
}
