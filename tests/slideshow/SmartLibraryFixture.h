#pragma once

// A small library for the smart-slideshow tests: photos and tags made through the object manager (so the
// manager hears the library's tag events), a clock that stands still until the test moves it, and a fresh
// smart-slideshow manager for every test.
#include <ObjectManager.h>
#include <SlideshowManager.h>

#include <ManualClock.h>

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include <memory>

class SmartLibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    SlideshowManager &smart() { return SlideshowManager::sharedManager(); }
    // A photo of the library, dated `day` days after the clock's start, with the given rating.
    PhotoPtr addPhoto(const QString &name, int day = 0, int rating = 0);
    QList<PhotoPtr> addPhotos(int count);
    // A new tag put on a face of each photo (the first face makes the tag; the rest are namings).
    TagPtr tagPhotos(const QString &name, const QList<PhotoPtr> &photos);
    // One more face on the photo named with the tag.
    void nameFace(const TagPtr &tag, const PhotoPtr &photo);
    // Runs what was scheduled for the next turn of the main loop.
    static void runNextTurn();

    platform::ManualClock clock {QDateTime(QDate(2008, 3, 5), QTime(12, 0), Qt::LocalTime)};
    std::unique_ptr<platform::ManualClock::Installer> installer;
    QString libraryDir;
};
