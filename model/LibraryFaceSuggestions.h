#pragma once

#include "FaceSuggestionIndex.h"

#include <QList>

#include <memory>
#include <optional>

class Box;
class FaceDescriptorStore;
class ObjectManager;
class PeopleRecord;

// Who the library's unnamed faces may be, as the face grid offers it: the faces waiting for a name and the named
// ones, with their descriptors (FaceDescriptorStore), the rejections and dates of birth (PeopleRecord), kept in a
// FaceSuggestionIndex. A face named or a name taken back costs one pass over the unnamed faces' descriptors: what
// the grid draws after a naming is ready within a frame. Main thread.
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
    // changing nothing, when so many changed that building anew is quicker. A few milliseconds for 30,000 faces.
    bool sync();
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
    const ObjectManager &m_library;
    const FaceDescriptorStore &m_descriptors;
    PeopleRecord &m_people;
    std::unique_ptr<FaceSuggestionIndex> m_index = std::make_unique<FaceSuggestionIndex>();
    uint64_t m_generationBase = 0;
};
