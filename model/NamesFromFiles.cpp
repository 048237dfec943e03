#include "NamesFromFiles.h"

#include "ObjectManager.h"
#include "XmpNames.h"

namespace {

struct TagChoice
{
    TagPtr tag;
    int sameNamed = 0;
    QStringList similar;
};

TagChoice tagNamed(const ObjectManager &library, const QString &name)
{
    TagChoice choice;
    for (const TagPtr &tag : library.tags()) {
        if (tag->name() == name) {
            ++choice.sameNamed;
            if (!choice.tag)
                choice.tag = tag;
        }
    }
    if (choice.sameNamed > 1)
        choice.tag = nullptr;
    if (choice.sameNamed == 0)
        for (const TagPtr &tag : library.tagsWhoseNameStartWith(name))
            choice.similar.append(tag->name());
    return choice;
}

// The rating set as one change of the undo step under way: undone, the photo's earlier rating comes back (and
// redone, this one).
void setRatingUndoably(const PhotoPtr &photo, int rating)
{
    const int before = photo->rating();
    if (before == rating)
        return;
    ObjectManager::sharedManager().undoManager().registerUndo([photo, before] { setRatingUndoably(photo, before); });
    photo->setRating(rating);
}

} // namespace

NamesFromFiles::Result NamesFromFiles::apply(const PhotoPtr &photo, const platform::XmpPeople &people,
                                             bool replaceRating, const QList<double> &regionBoxIds)
{
    Result result;
    ObjectManager &library = ObjectManager::sharedManager();
    if (!photo || !library.photos().containsObject(photo))
        return result;
    platform::UndoManager &undo = library.undoManager();
    undo.beginUndoGrouping();

    if (people.rating && *people.rating >= 1) {
        const int rating = XmpNames::ratingForXmp(*people.rating);
        if (replaceRating || photo->rating() == 0) {
            setRatingUndoably(photo, rating);
            result.rated = true;
        }
    }

    const int turns = Photo::quarterTurnsBetween(0, photo->rotation());
    ObjectManager::BoxList made;
    QStringList sameNamed, kept, similar;
    for (qsizetype index = 0; index < people.regions.size(); ++index) {
        const platform::XmpPeople::Region &region = people.regions[index];
        if (!region.isFace)
            continue;
        const QRectF rect = Box::faceScaleRectTurned(region.area, turns);
        BoxPtr box;
        for (const BoxPtr &existing : photo->boxes())
            if (existing->hasFaceScaleRect() && platform::XmpPeople::sameFace(existing->faceScaleRect(), rect))
                box = existing;
        if (box && box->trash())
            continue; // a face the person took away
        const TagChoice choice = tagNamed(library, region.name);
        if (box && box->isTagged()) {
            if (box->tag() != choice.tag || !choice.tag)
                kept.append(QStringLiteral("\"%1\" is \"%2\" here").arg(region.name, box->tag()->name()));
            continue;
        }
        if (!box) {
            const double id = regionBoxIds.value(index);
            box = Box::createWithFaceScaleRect(rect, photo, id > 0 ? std::optional<double>(id) : std::nullopt);
            library.addBoxToPhoto(box, photo);
            made.append(box);
        }
        if (choice.sameNamed > 1) {
            sameNamed.append(region.name);
            continue;
        }
        if (choice.tag) {
            library.addBoxToTag(box, choice.tag);
        } else {
            const TagPtr tag = Tag::createWithBoxes({box});
            tag->setName(region.name);
            library.addTagToLibrary(tag);
            ++result.tagsMade;
            if (!choice.similar.isEmpty())
                similar.append(QStringLiteral("\"%1\" (beside \"%2\")")
                                   .arg(region.name, choice.similar.join(QStringLiteral("\", \""))));
        }
        ++result.facesNamed;
    }
    library.createImagesForBoxes(made);
    undo.endUndoGrouping();

    sameNamed.removeDuplicates();
    for (const QString &name : std::as_const(sameNamed))
        result.notes.append(
            QStringLiteral("a face named \"%1\" waits for a name: several tags are named so").arg(name));
    for (const QString &note : std::as_const(kept))
        result.notes.append(QStringLiteral("a face named %1 and keeps that name").arg(note));
    for (const QString &note : std::as_const(similar))
        result.notes.append(QStringLiteral("new tag %1").arg(note));
    return result;
}
