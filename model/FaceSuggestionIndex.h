#pragma once

#include "FaceSuggestions.h"

#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The suggestions for every unnamed face of a library, kept up to date one change at a time: a face named, a name
// taken back, a suggestion rejected or a date of birth set costs a pass over the unnamed faces' descriptors (for a
// face named) or over one person's named faces (for a name taken back), and only the photos it touches are looked
// at again under FaceSuggestions' rules. What it answers is always what FaceSuggestions::suggest answers for the
// faces as they are now, built from scratch.
//
// Faces and people are the caller's identifiers (the box's record identifier, the tag's).
class FaceSuggestionIndex
{
public:
    struct Face
    {
        double faceId = 0;
        double photoId = 0;
        double taken = NAN; // when the photo was taken, in the unit of the dates of birth; NaN when not known
        std::optional<double> personId; // named; otherwise waiting for a name
        FaceDescriptor descriptor {};
    };

    explicit FaceSuggestionIndex(double threshold = FaceDescriptorThreshold,
                                 double margin = FaceSuggestions::DefaultMargin);

    // Everything anew: the described faces (named ones and those waiting for a name; others left out), the
    // rejections and the dates of birth.
    void reset(const std::vector<Face> &faces, std::set<std::pair<double, double>> rejected,
               std::map<double, double> born);
    // The face as it is now (named, or waiting for a name); a face it held before is replaced.
    void update(const Face &face);
    // The faces as they are now, at once (many faces: built anew, which is quicker than one at a time).
    void update(const std::vector<Face> &faces);
    // The face is no longer described or no longer waits (removed, in the trash, turned ...).
    void remove(double faceId);
    void setRejected(double faceId, double personId, bool rejected);
    // NaN: no date of birth.
    void setBorn(double personId, double born);

    // Whether the index holds the face in this very state.
    bool holds(const Face &face) const;
    // Every face the index holds.
    std::vector<double> faceIds() const;

    // The suggestion for the face, when it has one.
    const FaceSuggestions::Suggestion *suggestionFor(double faceId) const;
    // Every suggestion, best first (as FaceSuggestions::suggest orders them).
    std::vector<FaceSuggestions::Suggestion> suggestions() const;
    bool isRejected(double faceId, double personId) const { return m_rejected.count({faceId, personId}) > 0; }
    const std::set<std::pair<double, double>> &rejected() const { return m_rejected; }
    size_t namedCount() const { return m_named.size(); }
    size_t unnamedCount() const { return m_unnamed.size(); }
    // Grows with every change of what is suggested.
    uint64_t generation() const { return m_generation; }

private:
    struct Named
    {
        double personId = 0;
        double photoId = 0;
        FaceDescriptor descriptor {};
    };
    struct Unnamed
    {
        double photoId = 0;
        double taken = NAN;
        FaceDescriptor descriptor {};
        std::vector<FaceMatcher::Match> near; // each person within the threshold, nearest first
    };

    void insertNamed(double faceId, const Named &named);
    void eraseNamed(double faceId);
    void insertUnnamed(double faceId, Unnamed unnamed);
    void eraseUnnamed(double faceId);
    // The person's nearest named face to the descriptor, when within the threshold.
    std::optional<FaceMatcher::Match> nearestOf(double personId, const FaceDescriptor &descriptor) const;
    static void putNear(std::vector<FaceMatcher::Match> &near, const FaceMatcher::Match &match);
    // The suggestions of the photos touched since are made again.
    void settle();

    double m_threshold;
    double m_margin;
    std::unordered_map<double, Named> m_named;
    std::unordered_map<double, std::vector<double>> m_namedOfPerson; // person -> named faces, ascending
    std::unordered_map<double, std::vector<double>> m_namedInPhoto; // photo -> named faces
    std::unordered_map<double, Unnamed> m_unnamed;
    std::unordered_map<double, std::vector<double>> m_unnamedInPhoto; // photo -> unnamed faces
    std::set<std::pair<double, double>> m_rejected;
    std::map<double, double> m_born;
    std::unordered_map<double, FaceSuggestions::Suggestion> m_suggestions;
    std::unordered_set<double> m_touchedPhotos;
    uint64_t m_generation = 0;
};
