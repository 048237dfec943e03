#include "LibraryFaceSuggestions.h"

#include "Box.h"
#include "FaceDescriptorStore.h"
#include "ObjectManager.h"
#include "PeopleRecord.h"
#include "Photo.h"
#include "Tag.h"

#include <unordered_set>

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

LibraryFaceSuggestions::Snapshot LibraryFaceSuggestions::snapshot() const
{
    Snapshot snapshot;
    snapshot.faces.reserve(size_t(m_library.boxes().count()));
    for (const BoxPtr &box : m_library.boxes())
        if (auto face = faceOf(box))
            snapshot.faces.push_back(*face);
    snapshot.rejected = m_people.rejected();
    snapshot.born = m_people.bornNumbers();
    return snapshot;
}

std::unique_ptr<FaceSuggestionIndex> LibraryFaceSuggestions::build(const Snapshot &snapshot)
{
    auto index = std::make_unique<FaceSuggestionIndex>();
    index->reset(snapshot.faces, snapshot.rejected, snapshot.born);
    return index;
}

void LibraryFaceSuggestions::adopt(std::unique_ptr<FaceSuggestionIndex> index)
{
    m_generationBase += m_index->generation() + 1;
    m_index = std::move(index);
}

void LibraryFaceSuggestions::reload()
{
    adopt(build(snapshot()));
}

bool LibraryFaceSuggestions::sync()
{
    std::vector<FaceSuggestionIndex::Face> changed;
    std::unordered_set<double> present;
    for (const BoxPtr &box : m_library.boxes()) {
        const auto face = faceOf(box);
        if (!face)
            continue;
        present.insert(face->faceId);
        if (!m_index->holds(*face))
            changed.push_back(*face);
    }
    std::vector<double> gone;
    for (double id : m_index->faceIds())
        if (!present.count(id))
            gone.push_back(id);
    if (changed.size() + gone.size() > 256)
        return false;
    for (double id : gone)
        m_index->remove(id);
    m_index->update(changed);
    return true;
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
            m_index->remove(box->boxId());
    }
    m_index->update(faces);
}

bool LibraryFaceSuggestions::setRejected(double faceId, double personId, bool rejected, QString *error)
{
    m_index->setRejected(faceId, personId, rejected);
    return m_people.setRejected(faceId, personId, rejected, error);
}

void LibraryFaceSuggestions::bornChanged(double personId)
{
    const std::optional<QDate> date = m_people.bornOn(personId);
    m_index->setBorn(personId, date ? PeopleRecord::numberForBirth(*date) : NAN);
}
