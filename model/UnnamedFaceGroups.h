#pragma once

#include "FaceDescriptorStore.h"

#include <vector>

// The faces nobody named, gathered by person: two faces closer than the matching threshold belong to one person, and
// so do faces linked through such pairs. Only groups of more than one face count; a face not described yet belongs
// to none and is counted apart, so that the view can say that faces are still being described. Computed from a
// list of faces taken on the main thread; the computing itself may run on any thread (the store locks itself).
class UnnamedFaceGroups
{
public:
    struct Result
    {
        // Box identifiers of each group in ascending order; the largest group first (equal sizes: smaller first id).
        std::vector<std::vector<double>> groups;
        int undescribed = 0; // faces without a descriptor yet
        int described = 0;
    };

    static Result compute(const std::vector<FaceDescriptorStore::Face> &faces, const FaceDescriptorStore &store);
};
