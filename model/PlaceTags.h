#pragma once

#include "PlaceName.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class Photo;
class Tag;

// The place tags the program gives photos from their GPS positions: a photo's town, region and country, each a
// tag of the library that is no person (latitude and longitude of the town, its city, state and country
// fields filled). It remembers which tags it made, in "Places.json" beside the library file, written when the
// library is saved: a place tag the user renamed keeps its new name and gets the place's next photos, one the
// user removed is never made again. The library's photos from before are placed once.
class PlaceTags
{
public:
    // The record of the open library; read from its folder the first time it is asked for after the library
    // folder changed.
    static PlaceTags &shared();

    static constexpr const char *fileName = "Places.json";

    // The places of the photos' positions, read from their pictures' metadata: safe on any thread. Photos
    // without a position are left out.
    // `tableUnreadable` (when given) says whether a photo had a position that went unnamed because the place
    // table could not be read.
    static QList<std::pair<std::shared_ptr<Photo>, PlaceName>> placesOf(const QList<std::shared_ptr<Photo>> &photos,
                                                                        bool *tableUnreadable = nullptr);
    // Tags the photos with their places, making the place tags that are missing; main thread. Not undoable (it
    // is the import's, or the library's own). Answers how many photos got a place.
    int tagPhotos(const QList<std::pair<std::shared_ptr<Photo>, PlaceName>> &places);

    // Whether the program made the tag for a place (such tags stay out of the ways to name people).
    bool isPlaceTag(double tagId) const;
    bool existingPhotosPlaced() const { return m_existingPhotosPlaced; }
    void setExistingPhotosPlaced();
    // How far the placing of the library's photos from before has gone, kept so that a run stopped by a quit
    // goes on where it stopped rather than placing again photos the user may have taken a place from: the
    // photos it covers (identifiers up to `existingPhotosThrough`, the highest when it first started; photos
    // after it are the import's) and those it has placed (up to `existingPhotosPlacedThrough`).
    std::optional<double> existingPhotosThrough() const { return m_existingThrough; }
    void setExistingPhotosThrough(double photoId) { m_existingThrough = photoId; }
    double existingPhotosPlacedThrough() const { return m_existingPlacedThrough; }
    void setExistingPhotosPlacedThrough(double photoId) { m_existingPlacedThrough = photoId; }
    // New photos could not be placed (the place table could not be read): the next run covers them too.
    void placeNewPhotosLater();

    // What the file holds now, and writing it into a library folder (atomically).
    QByteArray archivedData() const;
    static bool writeArchivedData(const QString &libraryDir, const QByteArray &data, QString *error);
    // Reads the record of a library folder (none: nothing made yet). Tests and a new library use it directly.
    void loadFromLibrary(const QString &libraryDir);

private:
    void loadIfLibraryChanged();
    std::shared_ptr<Tag> tagForPlace(const QString &key, const QString &name, const PlaceName &place, int level);

    QString m_libraryDir;
    bool m_loaded = false;
    // Each place ("town", "region" or "country" and its names) and the identifier of the tag made for it.
    QHash<QString, double> m_made;
    QSet<double> m_madeIds;
    bool m_existingPhotosPlaced = false;
    std::optional<double> m_existingThrough;
    double m_existingPlacedThrough = -1;
};
