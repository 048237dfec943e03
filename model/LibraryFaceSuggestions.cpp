/*
 * Keeps a FaceSuggestionIndex in step with the library's boxes. Each box goes through stateOf(),
 * which decides whether it counts and whether it is named, and faceOf() adds its descriptor. The
 * index is either replaced whole (snapshot(), build(), adopt()) or corrected in place, directly by
 * facesChanged() or through readState(), comparison() and follow(). Corrections go through
 * change(), which holds the lock exclusively, while a comparison on another thread holds it
 * shared. The generation base ties a comparison's answer to the index it read, so follow() can
 * turn down an answer about an index since replaced.
 */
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

std::optional<LibraryFaceSuggestions::FaceState> LibraryFaceSuggestions::stateOf(const BoxPtr &box) const
{
    const auto face = FaceDescriptorStore::faceOf(box);
    if (!face)
        return std::nullopt;
    const TagPtr tag = box->tag();
    // A face whose tag is in the trash is left out altogether: it is neither offered as unnamed
    // nor used as an example of that person.
    if (tag && tag->trash())
        return std::nullopt;
    // This condition leaves out unnamed boxes only; a box with a tag counts whatever
    // imageBeingCreated() answers.
    if (!tag && box->imageBeingCreated())
        return std::nullopt;
    FaceState state {*face, std::nullopt, NAN};
    // The date goes only to faces waiting for a name. A named face keeps NAN, and so does an
    // unnamed one without a photo or with an undated one.
    if (tag)
        state.personId = tag->tagId();
    else if (const PhotoPtr photo = box->photo(); photo && photo->dateNumber() != Photo::UndatedNumber)
        state.taken = double(photo->dateNumber());
    return state;
}

namespace {

FaceSuggestionIndex::Face indexFace(const LibraryFaceSuggestions::FaceState &state, const FaceDescriptor &descriptor)
{
    return {state.face.boxId, state.face.photoId, state.taken, state.personId, descriptor};
}

} // namespace

std::optional<FaceSuggestionIndex::Face> LibraryFaceSuggestions::faceOf(const BoxPtr &box) const
{
    const auto state = stateOf(box);
    if (!state)
        return std::nullopt;
    const auto descriptor = m_descriptors.descriptor(state->face);
    if (!descriptor)
        return std::nullopt;
    return indexFace(*state, *descriptor);
}

LibraryFaceSuggestions::Snapshot LibraryFaceSuggestions::snapshot() const
{
    Snapshot snapshot;
    // The number of boxes is an upper bound, since faceOf() drops those that are no face, are left
    // out by stateOf() or have no descriptor.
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
    // A comparison that reads the index given up keeps it alive and is found outdated.
    m_generationBase += m_index->generation() + 1;
    // Comparisons copied the pointer when they were made, so replacing it here needs no lock. With
    // a base of 0 and the old index at generation 5, the base is now 6: generation() moves past
    // every earlier value even if the new index counts from 0.
    m_index = std::move(index);
}

void LibraryFaceSuggestions::reload()
{
    adopt(build(snapshot()));
}

bool LibraryFaceSuggestions::sync()
{
    // Reading, comparing and following run back to back here, so the base cannot have moved in
    // between and false can only mean too many changes.
    return follow(comparison(readState())()) == Followed::Yes;
}

std::vector<LibraryFaceSuggestions::FaceState> LibraryFaceSuggestions::readState() const
{
    std::vector<FaceState> state;
    state.reserve(size_t(m_library.boxes().count()));
    for (const BoxPtr &box : m_library.boxes())
        if (auto face = stateOf(box))
            state.push_back(*face);
    return state;
}

void LibraryFaceSuggestions::readState(const QList<BoxPtr> &boxes, qsizetype from, qsizetype to,
                                       std::vector<FaceState> &into) const
{
    // The range is clamped to the list: with 5000 boxes, a slice from 4096 to 6144 reads 4096 to
    // 4999. Membership is checked because a box may have left the library since the list was
    // taken.
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(to, boxes.size()); ++i)
        if (boxes[i] && m_library.boxes().containsObject(boxes[i]))
            if (auto face = stateOf(boxes[i]))
                into.push_back(*face);
}

std::function<LibraryFaceSuggestions::Differences()>
LibraryFaceSuggestions::comparison(std::vector<FaceState> state, std::shared_ptr<const std::atomic<bool>> stop) const
{
    // The function owns the states and shares the index and the lock, so it does not need this
    // object. The descriptor store is held by plain pointer and must outlive every run.
    return [state = std::move(state), index = m_index, lock = m_lock, base = m_generationBase,
            descriptors = &m_descriptors, stop] {
        Differences differences;
        differences.generationBase = base;
        std::unordered_set<double> present;
        present.reserve(state.size());
        // A slice at a time, so that the main thread never waits long to change the index.
        constexpr size_t Slice = 2048;
        // The pointers lead into `state`, which stays unchanged while the function runs.
        std::vector<std::pair<FaceSuggestionIndex::Face, const FaceState *>> faces;
        for (size_t from = 0; from < state.size(); from += Slice) {
            // An early end leaves `changed` partial and `gone` empty, which is why such an answer
            // must be dropped and not followed.
            if (stop && *stop)
                return differences;
            faces.clear();
            // Descriptors are fetched before the lock is taken, so that a slow fetch does not hold
            // up a change to the index. A face without one is not marked present, and ends in
            // `gone` if the index holds it.
            for (size_t i = from; i < std::min(from + Slice, state.size()); ++i)
                if (const auto descriptor = descriptors->descriptor(state[i].face)) {
                    faces.push_back({indexFace(state[i], *descriptor), &state[i]});
                    present.insert(state[i].face.boxId);
                }
            std::shared_lock reading(*lock);
            for (const auto &[face, read] : faces)
                if (!index->holds(face))
                    differences.changed.push_back(*read);
        }
        std::vector<double> held;
        {
            std::shared_lock reading(*lock);
            held = index->faceIds();
        }
        for (double id : held)
            if (!present.count(id))
                differences.gone.push_back(id);
        return differences;
    };
}

LibraryFaceSuggestions::Followed LibraryFaceSuggestions::follow(const Differences &differences)
{
    if (differences.generationBase != m_generationBase)
        return Followed::Outdated;
    // The limit itself is still followed: 200 changed and 56 gone make 256 and pass, one more
    // answers TooMany before anything is touched.
    if (differences.changed.size() + differences.gone.size() > MostChangesFollowed)
        return Followed::TooMany;
    // Each face that differed as the library has it now: what changed since it was read is followed too (a face
    // changed again or gone since is found by the next comparison, which that change asks for).
    std::vector<FaceSuggestionIndex::Face> faces;
    std::vector<double> removed = differences.gone;
    for (const FaceState &read : differences.changed) {
        BoxPtr box;
        if (const auto photo = std::dynamic_pointer_cast<Photo>(m_library.photoForId(read.face.photoId)))
            for (const BoxPtr &candidate : photo->boxes())
                if (candidate && candidate->boxId() == read.face.boxId)
                    box = candidate;
        // A face that can no longer be found through its photo, has left the library or no longer
        // counts is removed from the index instead of updated.
        if (const auto face = box && m_library.boxes().containsObject(box) ? faceOf(box) : std::nullopt)
            faces.push_back(*face);
        else
            removed.push_back(read.face.boxId);
    }
    // Removals and updates share one hold of the lock, so a comparison sees either none or all of
    // them. The library was read beforehand to keep that hold short.
    change([&](FaceSuggestionIndex &index) {
        for (double id : removed)
            index.remove(id);
        index.update(faces);
    });
    return Followed::Yes;
}

void LibraryFaceSuggestions::facesChanged(const QList<BoxPtr> &boxes)
{
    std::vector<FaceSuggestionIndex::Face> faces;
    std::vector<double> removed;
    for (const BoxPtr &box : boxes) {
        if (!box)
            continue;
        // No answer from faceOf() means the face must leave the index, as when its tag went to the
        // trash.
        if (auto face = faceOf(box))
            faces.push_back(*face);
        else
            removed.push_back(box->boxId());
    }
    change([&](FaceSuggestionIndex &index) {
        for (double id : removed)
            index.remove(id);
        index.update(faces);
    });
}

bool LibraryFaceSuggestions::setRejected(double faceId, double personId, bool rejected, QString *error)
{
    // The index changes before the record is written, so the suggestion follows the answer even
    // when writing fails; only the returned value tells of the failure.
    change([&](FaceSuggestionIndex &index) { index.setRejected(faceId, personId, rejected); });
    return m_people.setRejected(faceId, personId, rejected, error);
}

void LibraryFaceSuggestions::bornChanged(double personId)
{
    const std::optional<QDate> date = m_people.bornOn(personId);
    change([&](FaceSuggestionIndex &index) {
        // A missing date is passed on as NAN, so a birth date taken back reaches the index by the
        // same call as a new one.
        index.setBorn(personId, date ? PeopleRecord::numberForBirth(*date) : NAN);
    });
}
