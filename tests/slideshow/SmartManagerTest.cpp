// The smart-slideshow manager: events, runs, the queue and its archive.
#include "SmartLibraryFixture.h"

#include "TestSupport.h"

#include <SlideshowTitlePhoto.h>
#include <SmartSlideshowPreview.h>

#include <QFile>

#include <algorithm>

namespace smart_manager_test {

struct RecordingPreview : SmartSlideshowPreview
{
    QStringList calls;
    void playPhotoSet(const std::shared_ptr<SlideshowPhotoSet> &set) override
    {
        calls << QStringLiteral("play ") + (set ? set->name() : QStringLiteral("-"));
    }
    void setRevealShown(bool shown, bool animate) override
    {
        calls << QStringLiteral("reveal %1 %2").arg(shown).arg(animate);
    }
};

class SmartManagerTest : public SmartLibraryFixture
{
protected:
    void SetUp() override
    {
        SmartLibraryFixture::SetUp();
        smart().setPreviewController(&preview);
    }

    // A library of 40 photos and a tag on the first `tagged` of them, named face by face.
    TagPtr namedTag(int tagged)
    {
        photos = addPhotos(40);
        return tagPhotos(QStringLiteral("Anna"), photos.mid(0, tagged));
    }

    RecordingPreview preview;
    QList<PhotoPtr> photos;
};

TEST_F(SmartManagerTest, TheEleventhNamingQueuesASetAndStartsThePreview)
{
    const TagPtr anna = namedTag(11); // one face makes the tag, ten more are namings
    ASSERT_EQ(smart().templates().size(), 1);
    EXPECT_EQ(smart().templates().first()->name(), QStringLiteral("Anna"));
    runNextTurn();
    EXPECT_TRUE(smart().photoSetQueue().isEmpty());
    EXPECT_TRUE(preview.calls.isEmpty());

    nameFace(anna, photos[11]); // the eleventh naming schedules a run for the next turn
    EXPECT_EQ(smart().statChangeCount(), 0);
    EXPECT_TRUE(smart().photoSetQueue().isEmpty());
    for (int i = 12; i < 20; ++i)
        nameFace(anna, photos[i]); // enough of Anna for a set by the time the run comes
    runNextTurn();
    ASSERT_EQ(smart().photoSetQueue().size(), 1);
    const SlideshowPhotoSetPtr set = smart().nextPhotoSetFromQueue();
    EXPECT_EQ(set->name(), QStringLiteral("Anna - March  5, 2008"));
    ASSERT_EQ(set->photos().size(), 16);
    EXPECT_TRUE(std::dynamic_pointer_cast<SlideshowTitlePhoto>(set->photos().first()));
    for (const PhotoPtr &photo : set->photos().mid(1))
        EXPECT_TRUE(photo->tags().containsObject(anna));
    EXPECT_EQ(preview.calls, QStringList({QStringLiteral("play Anna - March  5, 2008"), QStringLiteral("reveal 1 1")}));
    EXPECT_EQ(smart().seenPhotos().countForObject(set->photos()[1]), 1);
    EXPECT_EQ(smart().seenPhotos().countForObject(set->photos()[0]), 1);
}

TEST_F(SmartManagerTest, DeletingATagRemovesTheTemplatesItEmpties)
{
    photos = addPhotos(3);
    const TagPtr anna = tagPhotos(QStringLiteral("Anna"), {photos[0]});
    const TagPtr bob = tagPhotos(QStringLiteral("Bob"), {photos[1]});
    smart().templates()[1]->addTag(anna); // "Bob" now names Anna too
    EXPECT_EQ(smart().statChangeCount(), 0); // creating tags counts nothing

    ObjectManager::sharedManager().deleteTagFromLibrary(anna);
    ASSERT_EQ(smart().templates().size(), 1);
    EXPECT_EQ(smart().templates().first()->name(), QStringLiteral("Bob"));
    EXPECT_EQ(smart().templates().first()->tags().size(), 1);
}

TEST_F(SmartManagerTest, RunsWithSetsWaitingNeitherPlayNorFallBackToTheGenericTemplate)
{
    photos = addPhotos(20);
    // Nothing but the generic template: an empty queue gets a random set of the whole library.
    smart().processTemplatesAndStartPlaying(false);
    ASSERT_EQ(smart().photoSetQueue().size(), 1);
    EXPECT_TRUE(smart().photoSetQueue().first()->name().startsWith(QStringLiteral("Smart Slideshow - ")));
    EXPECT_EQ(smart().photoSetQueue().first()->photos().size(), 16);
    EXPECT_TRUE(preview.calls.isEmpty());

    tagPhotos(QStringLiteral("Anna"), photos.mid(0, 16));
    smart().processTemplatesAndStartPlaying(true);
    ASSERT_EQ(smart().photoSetQueue().size(), 2);
    EXPECT_TRUE(preview.calls.isEmpty());
    EXPECT_TRUE(smart().photoSetQueue().first()->name().startsWith(QStringLiteral("Anna")));
    EXPECT_EQ(smart().playedList(), smart().photoSetQueue()); // newest first in both
    EXPECT_TRUE(smart().nextPhotoSetFromQueue()->name().startsWith(QStringLiteral("Smart Slideshow")));
}

// Opening the pane on an empty queue, again and again: a library of exactly one set's photos gives the random
// template no other choice, and the same set is not made twice. The next day's set differs by its name, and
// a tag's template still makes its own.
TEST_F(SmartManagerTest, ASetEqualToOneQueuedOrListedIsNotMadeAgain)
{
    photos = addPhotos(15);
    for (int open = 0; open < 3; ++open) {
        smart().processTemplatesAndStartPlaying(false);
        // Watched: out of the queue, still in the playlist.
        if (const SlideshowPhotoSetPtr watched = smart().nextPhotoSetFromQueue())
            smart().removePhotoSetFromQueue(watched);
    }
    ASSERT_EQ(smart().playedList().size(), 1);
    EXPECT_TRUE(smart().photoSetQueue().isEmpty());
    EXPECT_EQ(smart().seenPhotos().countForObject(photos[0]), 1);

    clock.advance(24 * 3600);
    smart().processTemplatesAndStartPlaying(false);
    ASSERT_EQ(smart().playedList().size(), 2);
    EXPECT_NE(smart().playedList()[0]->name(), smart().playedList()[1]->name());
    tagPhotos(QStringLiteral("Anna"), photos);
    smart().processTemplatesAndStartPlaying(false);
    ASSERT_EQ(smart().playedList().size(), 3);
    EXPECT_TRUE(smart().playedList().first()->name().startsWith(QStringLiteral("Anna - ")));
}

TEST_F(SmartManagerTest, ArchiveBringsBackTemplatesEntriesCardsAndSharedSets)
{
    photos = addPhotos(20);
    const TagPtr anna = tagPhotos(QStringLiteral("Anna"), photos.mid(0, 16));
    const TagPtr bob = tagPhotos(QStringLiteral("Bob"), photos.mid(4, 2));
    smart().templates()[1]->tags().first()->setInclude(false);
    smart().templates()[1]->setPhotosetSize(30);
    smart().processTemplatesAndStartPlaying(false);
    ASSERT_EQ(smart().photoSetQueue().size(), 1);
    const QString path = testsupport::makeTempDir() + u'/' + SlideshowManager::ArchiveFileName;
    QString error;
    ASSERT_TRUE(smart().saveToFile(path, &error)) << error.toStdString();
    const QString writtenName = smart().playedList().first()->name();
    const QList<PhotoPtr> writtenPhotos = smart().playedList().first()->photos();

    SlideshowManager::resetSharedManager();
    ASSERT_TRUE(smart().loadFromFile(path, &error)) << error.toStdString();
    ASSERT_EQ(smart().templates().size(), 2);
    const SlideshowTemplatePtr annaTemplate = smart().templates()[0];
    EXPECT_EQ(annaTemplate->name(), QStringLiteral("Anna"));
    ASSERT_EQ(annaTemplate->tags().size(), 1);
    EXPECT_EQ(annaTemplate->tags()[0]->tag(), anna);
    EXPECT_TRUE(annaTemplate->tags()[0]->include());
    ASSERT_EQ(smart().templates()[1]->tags().size(), 1);
    EXPECT_FALSE(smart().templates()[1]->tags()[0]->include());
    EXPECT_EQ(smart().templates()[1]->tags()[0]->percentage(), 0);
    EXPECT_EQ(smart().templates()[1]->photosetSize(), 30);
    EXPECT_EQ(annaTemplate->algorithm()->slideshowTemplate(), annaTemplate);
    EXPECT_EQ(annaTemplate->algorithm()->seenPhotos().count(), 15);

    ASSERT_EQ(smart().playedList().size(), 1);
    const SlideshowPhotoSetPtr set = smart().playedList().first();
    EXPECT_EQ(smart().photoSetQueue().first(), set);
    EXPECT_EQ(annaTemplate->photoSets().first(), set);
    EXPECT_EQ(set->slideshowTemplate(), annaTemplate);
    EXPECT_EQ(set->name(), writtenName);
    ASSERT_EQ(set->photos().size(), writtenPhotos.size());
    EXPECT_TRUE(std::dynamic_pointer_cast<SlideshowTitlePhoto>(set->photos().first()));
    EXPECT_EQ(set->photos().mid(1), writtenPhotos.mid(1));
    EXPECT_EQ(smart().randomGenericTemplate()->name(), QStringLiteral("Smart Slideshow"));
    EXPECT_TRUE(smart().randomGenericTemplate()->random());
}

// Beside a library of the older layout the archive holds whole records and date objects: it reads back into
// the same template with its entry, one set shared by both lists and its template, and the seen photos, and
// is written again in the newer layout.
TEST_F(SmartManagerTest, ReadsAnArchiveOfTheOlderLayout)
{
    ObjectManager::sharedManager().setArchiveVersion(ARCHIVE_VERSION_2 - 121);
    QString error;
    ASSERT_TRUE(smart().loadFromFile(QStringLiteral(SLIDESHOW_FIXTURES "/SlideshowManager-older.data"), &error))
        << error.toStdString();
    ASSERT_EQ(smart().templates().size(), 1);
    const SlideshowTemplatePtr harbour = smart().templates().first();
    EXPECT_EQ(harbour->name(), QStringLiteral("Harbour"));
    EXPECT_EQ(harbour->photosetSize(), 2);
    EXPECT_TRUE(harbour->active());
    EXPECT_TRUE(harbour->favorUnseen());
    EXPECT_EQ(harbour->lastGenerated(), QDateTime(QDate(2008, 3, 5), QTime(12, 0), Qt::UTC));
    ASSERT_EQ(harbour->tags().size(), 1);
    ASSERT_TRUE(harbour->tags().first()->tag());
    EXPECT_EQ(harbour->tags().first()->tag()->name(), QStringLiteral("Anna"));
    EXPECT_TRUE(harbour->tags().first()->include());
    EXPECT_EQ(smart().templateForId(0), harbour);
    ASSERT_TRUE(harbour->algorithm());
    EXPECT_EQ(harbour->algorithm()->slideshowTemplate(), harbour);

    ASSERT_EQ(smart().playedList().size(), 1);
    const SlideshowPhotoSetPtr set = smart().playedList().first();
    EXPECT_EQ(smart().photoSetQueue(), smart().playedList());
    ASSERT_EQ(harbour->photoSets().size(), 1);
    EXPECT_EQ(harbour->photoSets().first(), set);
    EXPECT_EQ(set->slideshowTemplate(), harbour);
    EXPECT_EQ(set->name(), QStringLiteral("Harbour - Thursday, March 6, 2008"));
    EXPECT_EQ(set->creationDate(), QDateTime(QDate(2008, 3, 6), QTime(9, 30), Qt::UTC));
    EXPECT_TRUE(set->rating());
    EXPECT_EQ(set->currentIndex(), 1u);
    ASSERT_EQ(set->photos().size(), 2);
    EXPECT_EQ(set->photos()[0]->photoId(), 101.0);
    EXPECT_EQ(set->photos()[1]->photoId(), 102.0);
    // Each photo of the older seen set counts once, whatever its count there.
    EXPECT_EQ(smart().seenPhotos().countForObject(set->photos()[0]), 1);
    EXPECT_EQ(smart().seenPhotos().countForObject(set->photos()[1]), 1);

    const QByteArray newer = smart().archivedData(&error);
    EXPECT_TRUE(newer.contains("<key>TemplateMap</key>"));
    EXPECT_FALSE(newer.contains("<key>Templates</key>"));
    EXPECT_TRUE(newer.contains("<key>SeenPhotosXYZIds</key>"));
}

TEST_F(SmartManagerTest, TemplatesWhoseTagsLeftTheLibraryUnseenDoNotComeBack)
{
    photos = addPhotos(3);
    tagPhotos(QStringLiteral("Anna"), {photos[0]});
    const TagPtr gone = tagPhotos(QStringLiteral("Gone"), {photos[1]});
    const QByteArray data = smart().archivedData();
    SlideshowHooks::install(nullptr);
    ObjectManager::sharedManager().deleteTagFromLibrary(gone);

    SlideshowManager::resetSharedManager();
    ASSERT_TRUE(smart().loadFromData(data));
    ASSERT_EQ(smart().templates().size(), 1);
    EXPECT_EQ(smart().templates().first()->name(), QStringLiteral("Anna"));
}

TEST_F(SmartManagerTest, AnUnreadableArchiveIsReportedAndNeverWrittenOver)
{
    namedTag(1);
    const QString dir = testsupport::makeTempDir();
    const QList<QByteArray> damaged
        = {QByteArray("not an archive"),
           // A well-formed archive whose root is of a class this program does not know (a newer one).
           QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>
<key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
<key>$objects</key><array><string>$null</string>
<dict><key>$class</key><dict><key>CF$UID</key><integer>2</integer></dict></dict>
<dict><key>$classname</key><string>SlideshowManager2</string><key>$classes</key><array><string>SlideshowManager2</string></array></dict>
</array></dict></plist>)")};
    for (const QByteArray &bytes : damaged) {
        const QString path = dir + QStringLiteral("/SlideshowManager.data");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        SlideshowManager::resetSharedManager();
        QString error;
        EXPECT_FALSE(smart().loadFromFile(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(smart().templates().isEmpty());
        EXPECT_TRUE(smart().randomGenericTemplate());
        EXPECT_FALSE(smart().saveToFile(path, &error));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
        file.close();
    }
}

// A smart slideshow the user asks for, of two people: only the photos with both, however few, played at once in
// the pane, and its template kept with the others (and in the archive). The same choice again makes the next
// set of that template, from the same photos; a choice that no photo shows makes nothing.
TEST_F(SmartManagerTest, ANewSmartSlideshowOfTwoPeopleHoldsOnlyTheirPhotosTogether)
{
    photos = addPhotos(10);
    const TagPtr anna = tagPhotos(QStringLiteral("Anna"), photos.mid(0, 6));
    const TagPtr bob = tagPhotos(QStringLiteral("Bob"), photos.mid(3, 5));
    const TagPtr cleo = tagPhotos(QStringLiteral("Cleo"), {photos[9]});
    ASSERT_EQ(smart().templates().size(), 3);

    const SlideshowPhotoSetPtr set = smart().newSmartSlideshow({anna, bob}, {});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->name(), QStringLiteral("Anna and Friends Set 1 - March  5, 2008"));
    ASSERT_EQ(set->photos().size(), 4);
    EXPECT_TRUE(std::dynamic_pointer_cast<SlideshowTitlePhoto>(set->photos().first()));
    QList<PhotoPtr> shown = set->photos().mid(1);
    std::sort(shown.begin(), shown.end(),
              [&](const PhotoPtr &a, const PhotoPtr &b) { return photos.indexOf(a) < photos.indexOf(b); });
    EXPECT_EQ(shown, photos.mid(3, 3));
    EXPECT_EQ(preview.calls, QStringList({QStringLiteral("play ") + set->name(), QStringLiteral("reveal 1 1")}));
    EXPECT_EQ(smart().playedList().first(), set);
    ASSERT_EQ(smart().templates().size(), 4);
    const SlideshowTemplatePtr made = smart().templates().last();
    EXPECT_EQ(made->photosetSize(), 3);
    EXPECT_EQ(made->dynamicName(), QStringLiteral("Anna and Friends"));

    const SlideshowPhotoSetPtr again = smart().newSmartSlideshow({bob, anna}, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name(), QStringLiteral("Anna and Friends Set 2 - March  5, 2008"));
    EXPECT_EQ(again->photos().size(), 4);
    EXPECT_EQ(smart().templates().size(), 4);

    preview.calls.clear();
    EXPECT_FALSE(smart().newSmartSlideshow({anna, cleo}, {}));
    EXPECT_FALSE(smart().newSmartSlideshow({}, {}));
    EXPECT_EQ(smart().templates().size(), 4);
    EXPECT_TRUE(preview.calls.isEmpty());

    const QString path = testsupport::makeTempDir() + u'/' + SlideshowManager::ArchiveFileName;
    QString error;
    ASSERT_TRUE(smart().saveToFile(path, &error)) << error.toStdString();
    SlideshowManager::resetSharedManager();
    ASSERT_TRUE(smart().loadFromFile(path, &error)) << error.toStdString();
    ASSERT_EQ(smart().templates().size(), 4);
    const SlideshowTemplatePtr read = smart().templates().last();
    EXPECT_EQ(read->dynamicName(), QStringLiteral("Anna and Friends"));
    EXPECT_EQ(read->tags().size(), 2);
    EXPECT_EQ(read->photosetSize(), 3);
    EXPECT_EQ(read->photoSets().size(), 2);
}

} // namespace smart_manager_test
