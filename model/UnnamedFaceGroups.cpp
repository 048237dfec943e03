#include "UnnamedFaceGroups.h"

#include "FaceMatcher.h"

UnnamedFaceGroups::Result UnnamedFaceGroups::compute(const std::vector<FaceDescriptorStore::Face> &faces,
                                                     const FaceDescriptorStore &store)
{
    Result result;
    std::vector<FaceMatcher::Face> described;
    described.reserve(faces.size());
    for (const FaceDescriptorStore::Face &face : faces) {
        if (const auto descriptor = store.descriptor(face))
            described.push_back({face.boxId, 0.0, *descriptor});
        else
            ++result.undescribed;
    }
    result.described = int(described.size());
    for (std::vector<double> &group : FaceMatcher::groups(described)) {
        if (group.size() < 2)
            break; // largest first: the rest are single faces
        result.groups.push_back(std::move(group));
    }
    return result;
}
