#pragma once

#include "FaceMatcher.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

// Who each unnamed face may be, as the Faces view offers it: only a question, never a name given. The people come
// from the exact matcher; on top of it a suggestion keeps these rules:
// - a person the user rejected for a face is never offered on that face again;
// - a person is never offered on a photo taken before the date of birth that person's tag holds;
// - one photo never shows one person twice: a person already named in the photo is offered on none of its other
//   faces, and of two unnamed faces that look like one person the closer gets that person, the other its next
//   best or nobody;
// - when the next best person lies within the margin of the best, both are offered, as a question between them,
//   never the best alone as a guess (siblings, a child over the years).
// The answers are the same for the same input in any order; ties go to the smaller identifier.
class FaceSuggestions
{
public:
    // How much farther than the best person the next may lie and still be offered beside it.
    static constexpr double DefaultMargin = 0.04;

    struct UnnamedFace
    {
        double faceId = 0;
        double photoId = 0;
        double taken = NAN; // when the photo was taken, in the unit of Person::born; NaN when not known
        FaceDescriptor descriptor {};
    };
    struct NamedFace
    {
        double faceId = 0;
        double photoId = 0;
        double personId = 0;
    };
    struct Suggestion
    {
        double faceId = 0;
        // The best person first; a second one only when it lies within the margin of the first.
        std::vector<FaceMatcher::Match> people;
        bool isQuestionBetweenTwo() const { return people.size() > 1; }
    };

    struct Input
    {
        std::vector<UnnamedFace> unnamed;
        std::vector<NamedFace> named; // where the named faces are: a person named in a photo is not offered there again
        std::set<std::pair<double, double>> rejected; // (face, person) pairs the user said no to
        std::map<double, double> born; // person -> date of birth, in the unit of UnnamedFace::taken
        double margin = DefaultMargin;
    };

    // A suggestion for each unnamed face that has one, best first (by the distance of its best person, then by
    // face identifier).
    static std::vector<Suggestion> suggest(const FaceMatcher &matcher, const Input &input);
    // The same with the people near each face given by the caller (by the face's index in input.unnamed): those
    // the face lies closer to than the threshold, nearest first, as FaceMatcher::nearestPeople answers.
    using NearestPeople = std::function<std::vector<FaceMatcher::Match>(size_t unnamedIndex)>;
    static std::vector<Suggestion> suggest(const NearestPeople &nearest, const Input &input);
};
