#pragma once

#include "ContactsHooks.h"
#include "ObjectManager.h"
#include "PictureServices.h"
#include "SharingHooks.h"
#include "SlideshowHooks.h"

#include <gtest/gtest.h>

#include <QStringList>

// What the neighbouring managers were told, one line per call ("tagCreated Anna").
struct HookRecorder : SlideshowHooks, SharingHooks, ContactsHooks
{
    QStringList calls;

    static QString nameOf(const std::shared_ptr<Tag> &tag) { return tag ? tag->name() : QStringLiteral("-"); }
    static QString nameOf(const std::shared_ptr<Photo> &photo);

    void tagCreated(const std::shared_ptr<Tag> &tag) override { calls << "tagCreated " + nameOf(tag); }
    void tagDeleted(const std::shared_ptr<Tag> &tag) override { calls << "tagDeleted " + nameOf(tag); }
    void tagAssociated(const std::shared_ptr<Tag> &tag) override { calls << "tagAssociated " + nameOf(tag); }
    void tagDisassociated(const std::shared_ptr<Tag> &tag) override { calls << "tagDisassociated " + nameOf(tag); }
    void autoshareTag(const std::shared_ptr<Tag> &tag, bool embargo) override
    {
        calls << QStringLiteral("autoshareTag %1 %2").arg(nameOf(tag)).arg(embargo);
    }
    void cancelAutoshareTag(const std::shared_ptr<Tag> &tag) override { calls << "cancelAutoshareTag " + nameOf(tag); }
    void autosharePhoto(const std::shared_ptr<Photo> &photo, bool embargo) override
    {
        calls << QStringLiteral("autosharePhoto %1 %2").arg(nameOf(photo)).arg(embargo);
    }
    void cancelAutosharePhoto(const std::shared_ptr<Photo> &photo) override
    {
        calls << "cancelAutosharePhoto " + nameOf(photo);
    }
    void addContactGroup(const QString &name) override { calls << "addContactGroup " + name; }
};

// Pictures that exist without any file: a photo's picture is "there" unless its identifier is listed.
struct FakePictures : PictureServices
{
    QList<double> missing;
    QStringList calls;

    bool isValidFileOrAlias(const QString &path) const override;
    bool writeAlias(const QString &, const QString &) const override { return true; }
    void generateThumbForPhoto(const std::shared_ptr<Photo> &photo) override;
    void removeFastPhotoGridThumbnail(double photoId) override;
    void setThumbnailCommitsAllowed(bool allowed) override;
};

// A fresh library in a private folder for every test, with recording fakes for the neighbours and an undo
// manager whose steps the test makes explicitly.
class LibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ObjectManager &manager() { return ObjectManager::sharedManager(); }
    platform::UndoManager &undo() { return manager().undoManager(); }
    // One undo step around `change`.
    template<class F> void step(F &&change)
    {
        undo().beginUndoGrouping();
        change();
        undo().endUndoGrouping();
    }

    // A photo of the library named like its picture ("p1") for messages.
    PhotoPtr addPhoto(const QString &name);
    BoxPtr addBox(const PhotoPtr &photo, double x = 0.1);
    TagPtr addTag(const QString &name, const QList<BoxPtr> &boxes);

    QString libraryDir;
    HookRecorder hooks;
    FakePictures pictures;
};

// Checks the library's invariants; answers the first violation, or an empty text.
QString libraryViolation(const ObjectManager &manager);
