#pragma once

#include "FaceDescriptor.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Box;
class ObjectManager;

// The descriptors of the library's faces, in a file of their own in the library package ("Corvane.faces"); the
// library file is not touched by it. Each descriptor is kept with what it was made from: the face's box, its
// photo, the face's rectangle on the photo as shown and the photo's turn. A face whose rectangle or photo's turn
// changed since is no longer described; a face removed from the library is dropped at the next save.
//
// The file holds only what can be made again from the photos: one that is damaged, cut short, of another
// version or not a descriptor file at all is kept aside as it was ("Corvane.faces.unreadable", then ".2", ...)
// and the faces are described again. Descriptors of another model (or another alignment) are dropped the same way,
// without a copy. Thread-safe: the describing threads add while the main thread asks.
//
// The file: "CVFACES" and a zero byte; the version (32 bits); the numbers per descriptor (32 bits); the length of
// the model's name (32 bits) and its bytes; the number of faces (64 bits); for each face its box and photo
// identifiers (64-bit floats), its rectangle x, y, width, height (64-bit floats), the photo's turn (32 bits) and
// its descriptor (32-bit floats); then the SHA-256 of everything before it. Little-endian throughout.
class FaceDescriptorStore
{
public:
    static constexpr const char *FileName = "Corvane.faces";
    static constexpr quint32 Version = 1;

    // What a descriptor was made from.
    struct Face
    {
        double boxId = 0;
        double photoId = 0;
        QRectF rect; // unit coordinates of the photo as shown
        int rotation = 0;

        bool operator==(const Face &) const = default;
    };
    struct Entry
    {
        Face face;
        FaceDescriptor descriptor {};
    };

    enum class LoadResult { Loaded, NoFile, KeptAside, OtherModel, Unreadable };
    struct LoadOutcome
    {
        LoadResult result = LoadResult::NoFile;
        QString keptAs; // where a file kept aside went
        QString reason; // why it was not read
    };

    // The store of the library the program has open.
    static FaceDescriptorStore &shared();

    static QString filePath(const QString &libraryDir);

    // The store forgets what it held and reads the package's file, whose descriptors are taken only when made by
    // `model`. A file that cannot be taken as it is is kept aside (see above).
    LoadOutcome load(const QString &libraryDir, const QByteArray &model);
    // The same unless the store holds this library's file already, of this model.
    void open(const QString &libraryDir, const QByteArray &model);
    // The library whose file the store read (empty before any).
    QString libraryDir() const;
    // Writes the file (through a new file renamed over it) when anything changed since it was read or written,
    // and the store holds this library's. False with the reason when it could not be; it then stays due.
    bool saveIfChanged(const QString &libraryDir, QString *error = nullptr);
    // Empty, due for no save, of no model.
    void clear();

    QByteArray model() const;
    // Another model: what the store held is dropped.
    void setModel(const QByteArray &model);

    // The descriptor of the face when it was made from the face as it is now.
    std::optional<FaceDescriptor> descriptor(const Face &face) const;
    bool isDescribed(const Face &face) const { return descriptor(face).has_value(); }
    void insert(const Face &face, const FaceDescriptor &descriptor);
    // Keeps only the faces of these boxes; true when any was dropped.
    bool keepOnly(const QSet<double> &boxIds);
    std::vector<Entry> entries() const;
    qsizetype count() const;
    bool changed() const;

    // What the library's boxes were when they were read: every box's identifier, and the faces among them in the
    // library's order. Read on the main thread, a slice of boxes at a time, and compared with the store on any.
    struct LibraryFaces
    {
        QSet<double> boxIds;
        std::vector<Face> faces;
    };
    // Reads boxes[from, to) into `into`, those the library still holds. Main thread.
    static void readFaces(const ObjectManager &library, const QList<std::shared_ptr<Box>> &boxes, qsizetype from,
                          qsizetype to, LibraryFaces &into);

    // The faces of the library's photos that are not described as they are now (the boxes on photos, trashed
    // ones aside, whose picture is there), in the library's order. Main thread.
    std::vector<Face> undescribedFaces(const ObjectManager &library) const;
    // Drops the faces of boxes the library no longer has, then answers undescribedFaces. Main thread.
    std::vector<Face> refresh(const ObjectManager &library);
    // The same for the library as it was read (all of it): any thread.
    std::vector<Face> refresh(const LibraryFaces &library);
    // The face as the library has it now; none for a box that is trashed, on no photo or on a trashed one.
    static std::optional<Face> faceOf(const std::shared_ptr<Box> &box);

    // The file's bytes for these entries, and the entries of a file's bytes (none, with the reason and whether the
    // file is of another model, when they cannot be taken).
    static QByteArray encode(const QByteArray &model, const std::vector<Entry> &entries);
    static std::optional<std::vector<Entry>> decode(const QByteArray &bytes, const QByteArray &model, QString *reason,
                                                    bool *otherModel = nullptr);

private:
    mutable std::mutex m_lock;
    QByteArray m_model;
    QString m_libraryDir;
    QHash<double, Entry> m_entries;
    bool m_changed = false;
};
