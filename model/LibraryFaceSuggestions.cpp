#include "LibraryFaceSuggestions.h"

#include "Box.h"
#include "FaceDescriptorStore.h"
#include "ObjectManager.h"
#include "PeopleRecord.h"
#include "Photo.h"
#include "Tag.h"

LibraryFaceSuggestions::LibraryFaceSuggestions(const ObjectManager &library, const FaceDescriptorStore &descriptors,
                                               PeopleRecord &people)
    : m_library(library)
    , m_descriptors(descriptors)
    , m_people(people)
{ }

std::optional<FaceSuggestionIndex::Face> LibraryFaceSuggestions::faceOf(const BoxPtr &box) const
{
    const auto face = FaceDescriptorStore::faceOf(box);
    if (!face)
        return std::nullopt;
    const TagPtr tag = box->tag();
    if (tag && tag->trash())
        return std::nullopt;
    if (!tag && box->imageBeingCreated())
        return std::nullopt;
    const auto descriptor = m_descriptors.descriptor(*face);
    if (!descriptor)
        return std::nullopt;
    FaceSuggestionIndex::Face result {face->boxId, face->photoId, NAN, std::nullopt, *descriptor};
    if (tag)
        result.personId = tag->tagId();
    else if (const PhotoPtr photo = box->photo(); photo && photo->dateNumber() != Photo::UndatedNumber)
        result.taken = double(photo->dateNumber());
    return result;
}

void LibraryFaceSuggestions::reload()
{
    std::vector<FaceSuggestionIndex::Face> faces;
    faces.reserve(size_t(m_library.boxes().count()));
    for (const BoxPtr &box : m_library.boxes())
        if (auto face = faceOf(box))
            faces.push_back(*face);
    m_index.reset(faces, m_people.rejected(), m_people.bornNumbers());
}

void LibraryFaceSuggestions::facesChanged(const QList<BoxPtr> &boxes)
{
    std::vector<FaceSuggestionIndex::Face> faces;
    for (const BoxPtr &box : boxes) {
        if (!box)
            continue;
        if (auto face = faceOf(box))
            faces.push_back(*face);
        else
            m_index.remove(box->boxId());
    }
    m_index.update(faces);
}

bool LibraryFaceSuggestions::setRejected(double faceId, double personId, bool rejected, QString *error)
{
    m_index.setRejected(faceId, personId, rejected);
    return m_people.setRejected(faceId, personId, rejected, error);
}

void LibraryFaceSuggestions::bornChanged(double personId)
{
    const std::optional<QDate> date = m_people.bornOn(personId);
    m_index.setBorn(personId, date ? PeopleRecord::numberForBirth(*date) : NAN);
}
