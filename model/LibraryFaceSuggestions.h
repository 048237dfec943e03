#pragma once

#include "FaceDescriptorStore.h"
#include "FaceSuggestionIndex.h"

#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>

class Box;
class ObjectManager;
class PeopleRecord;

// Who the library's unnamed faces may be, as the face grid offers it: the faces waiting for a name and the named
// ones, with their descriptors (FaceDescriptorStore), the rejections and dates of birth (PeopleRecord), kept in a
// FaceSuggestionIndex. A face named or a name taken back costs one pass over the unnamed faces' descriptors: what
// the grid draws after a naming is ready within a frame. Main thread, but for the comparison below.
class LibraryFaceSuggestions
{
public:
    LibraryFaceSuggestions(const ObjectManager &library, const FaceDescriptorStore &descriptors,
                           PeopleRecord &people);

    // Everything anew from the library (a library opened, faces described), on the calling thread.
    void reload();

    // The same in two steps, for a large library: what the library holds now (main thread), the index built from it
    // (any thread; seconds for tens of thousands of faces), and that index taken in place of this one (main thread;
    // what changed meanwhile is followed by sync()).
    struct Snapshot
    {
        std::vector<FaceSuggestionIndex::Face> faces;
        std::set<std::pair<double, double>> rejected;
        std::map<double, double> born;
    };
    Snapshot snapshot() const;
    static std::unique_ptr<FaceSuggestionIndex> build(const Snapshot &snapshot);
    void adopt(std::unique_ptr<FaceSuggestionIndex> index);

    // Follows whatever changed in the library by comparing each face with what the index holds: answers false,
    // changing nothing, when so many changed that building anew is quicker. The three steps below at once.
    bool sync();

    // The same in three steps, so that the long part (each face's descriptor fetched and compared: tens of
    // milliseconds for 300,000 faces) leaves the main thread: what each face is in the library, without its
    // descriptor (main thread); which faces differ from what the index holds and which it holds that the library
    // no longer has (any thread, while the main thread goes on changing the index); and those faces followed, each
    // read again from the library as it is by then (main thread).
    struct FaceState
    {
        FaceDescriptorStore::Face face;
        std::optional<double> personId; // named; otherwise waiting for a name
        double taken = NAN;
    };
    struct Differences
    {
        uint64_t generationBase = 0; // which index was compared
        std::vector<FaceState> changed; // faces whose state differs, or that the index does not hold
        std::vector<double> gone; // faces the index holds that the library has no more (or no longer describes)
    };
    std::vector<FaceState> readState() const;
    // The same for boxes[from, to), those the library still holds, added to `into`: a large library is read a slice
    // at a time, the window going on between them.
    void readState(const QList<std::shared_ptr<Box>> &boxes, qsizetype from, qsizetype to,
                   std::vector<FaceState> &into) const;
    // `stop`, when given and set meanwhile, ends the comparison early with an answer to drop.
    std::function<Differences()> comparison(std::vector<FaceState> state,
                                            std::shared_ptr<const std::atomic<bool>> stop = nullptr) const;
    enum class Followed { Yes, TooMany, Outdated };
    // Outdated: the index was built anew since the comparison began (compare again); TooMany: nothing changed,
    // building anew is quicker.
    Followed follow(const Differences &differences);
    // These faces changed: named, their name taken back, removed, trashed, moved.
    void facesChanged(const QList<std::shared_ptr<Box>> &boxes);
    // The user's answer to a suggestion, kept in the record (and written) and followed at once. False (with the
    // reason) when the record could not be written; the answer holds all the same.
    bool setRejected(double faceId, double personId, bool rejected, QString *error = nullptr);
    // The person's date of birth changed in the record of people.
    void bornChanged(double personId);

    const FaceSuggestions::Suggestion *suggestionFor(double faceId) const { return m_index->suggestionFor(faceId); }
    std::vector<FaceSuggestions::Suggestion> suggestions() const { return m_index->suggestions(); }
    const FaceSuggestionIndex &index() const { return *m_index; }
    // Grows with every change of what is suggested.
    uint64_t generation() const { return m_generationBase + m_index->generation(); }

    // The face as the suggestions take it: described as it is now, and named or waiting for a name.
    std::optional<FaceSuggestionIndex::Face> faceOf(const std::shared_ptr<Box> &box) const;

private:
    static constexpr size_t MostChangesFollowed = 256;

    std::optional<FaceState> stateOf(const std::shared_ptr<Box> &box) const;
    // The index changed on the main thread, while a comparison may read it.
    template<typename Change>
    void change(Change &&change)
    {
        std::unique_lock lock(*m_lock);
        change(*m_index);
    }

    const ObjectManager &m_library;
    const FaceDescriptorStore &m_descriptors;
    PeopleRecord &m_people;
    // Shared with the comparisons under way: one may still read an index given up meanwhile.
    std::shared_ptr<FaceSuggestionIndex> m_index = std::make_shared<FaceSuggestionIndex>();
    std::shared_ptr<std::shared_mutex> m_lock = std::make_shared<std::shared_mutex>();
    uint64_t m_generationBase = 0;
};
