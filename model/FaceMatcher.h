#pragma once

#include "FaceDescriptor.h"

#include <cstddef>
#include <limits>
#include <map>
#include <vector>

// Who a face is likely to be, from the descriptors of the faces people named: exact and repeatable. A person's
// distance to a face is the distance to the nearest of that person's named faces; every named face is looked
// at (what is skipped is skipped only when the triangle inequality over a few fixed reference faces proves it
// farther than what is asked for), so the nearest person is never missed. The same faces in any order give the
// same answers, ties broken by the smaller identifier.
//
// Faces and people are named by the caller's identifiers: the box's record identifier and the tag's.
class FaceMatcher
{
public:
    struct Face
    {
        double faceId = 0;
        double personId = 0; // the tag of a named face; ignored for unnamed ones
        FaceDescriptor descriptor {};
    };
    struct Match
    {
        double personId = 0;
        double distance = 0; // to the person's nearest named face
        double faceId = 0; // that named face
    };

    explicit FaceMatcher(std::vector<Face> namedFaces, double threshold = FaceDescriptorThreshold);

    double threshold() const { return m_threshold; }
    size_t namedFaceCount() const { return m_named.size(); }

    // The people the face lies closer to than `within` (the threshold unless given; infinity gives everyone),
    // nearest first (equal distances: the smaller person identifier first), at most `most` of them.
    std::vector<Match> nearestPeople(const FaceDescriptor &face, double within = -1,
                                     size_t most = std::numeric_limits<size_t>::max()) const;

    // For each person with named faces (by identifier): how many of the faces lie closer than the threshold to
    // one of that person's named faces. A face may count for more than one person. People with none count 0.
    std::map<double, int> facesNearEachPerson(const std::vector<FaceDescriptor> &faces) const;

    // The faces grouped by person: two faces closer than the threshold are in one group, and so are the faces
    // linked through such pairs. Each group lists its face identifiers in ascending order; the groups come
    // largest first (equal sizes: by their first identifier). Faces alone form groups of one.
    static std::vector<std::vector<double>> groups(const std::vector<Face> &faces,
                                                   double threshold = FaceDescriptorThreshold);

    // How many fixed reference faces the pruning measures against (fewer when there are fewer faces).
    static constexpr size_t ReferenceFaces = 8;

private:
    std::vector<Face> m_named; // by person, then face identifier
    std::vector<size_t> m_personStart; // index of each person's first face in m_named; one past the end last
    std::vector<FaceDescriptor> m_references;
    std::vector<double> m_referenceDistances; // m_named.size() rows of m_references.size()
    double m_threshold;
};
