// Sharing survives the program stopping abruptly at any point: every photo queued before the stop reaches
// the service or is still queued when the program starts again from "CorvaneManager.data".
#include "SharingManagerFixture.h"

#include "CorvaneStateMachine.h"
#include "Photo.h"
#include "VRKLookupTable.h"
#include "VRKMedia.h"

#include <QHash>
#include <QSet>

#include <iostream>

using namespace sharingtest;

TEST_F(SharingManagerTest, AbruptStopsAtEveryCommandBoundaryLoseNoPhoto)
{
    useAccount();
    QList<TwoFacePhoto> photos;
    for (int i = 0; i < 10; ++i)
        photos.append(makeTwoFacePhoto(QStringLiteral("photo%1").arg(i)));
    QList<std::shared_ptr<Photo>> queued;
    for (const auto &made : photos)
        queued.append(made.photo);
    startManager().manualSharePhotos(queued, {QStringLiteral("friend@example.org")});
    crashManager(); // even before anything was sent
    // Each reply waits a moment, so that the stop falls between a command and its reply, one at a time.
    standin.setReplyDelay(3);

    // Each start runs the queue until `budget` more commands reached the service, then stops abruptly. The
    // budget grows while the same photo is at the head, so every command boundary of every photo's run is
    // hit once; a finished photo starts the count again for the next.
    int budget = 1;
    int stops = 0;
    int stopsInsideUpload = 0;
    QSet<QString> inFlightAtAStop; // file names of photos whose upload was cut short
    for (int restart = 0; restart < 400; ++restart) {
        CorvaneManager &manager = startManager();
        if (manager.manualShareQueue().isEmpty())
            break;
        const qsizetype queuedAtStart = manager.manualShareQueue().size();
        const qsizetype commandsAtStart = machineCommands().size();
        manager.verifyAuthentication();
        ASSERT_TRUE(waitUntil([&] {
            return machineCommands().size() >= commandsAtStart + budget || manager.manualShareQueue().isEmpty();
        }));
        if (manager.manualShareQueue().isEmpty())
            break;
        if (standin.log().last().command == QLatin1String("media.upload")) {
            ++stopsInsideUpload;
            inFlightAtAStop.insert(standin.log().last().files.value(0).fileName);
        }
        budget = manager.manualShareQueue().size() < queuedAtStart ? 1 : budget + 1;
        crashManager();
        ++stops;
    }
    // Done: the archive says so too.
    crashManager();
    CorvaneManager &manager = startManager();
    ASSERT_TRUE(manager.manualShareQueue().isEmpty());
    ASSERT_GT(stops, 50);
    EXPECT_GE(stopsInsideUpload, 10);

    // Every photo is on the service, shared with its address; only a photo whose upload was in flight at a
    // stop went up more than once (the service has no key to drop a repeat).
    QHash<QString, int> uploadsOfFile;
    QSet<QString> sharedMedia;
    for (const auto &entry : standin.log()) {
        if (entry.command == QLatin1String("media.upload") && !entry.files.isEmpty())
            ++uploadsOfFile[entry.files.first().fileName];
        if (entry.command == QLatin1String("media.share_with_emails"))
            for (const auto &field : entry.fields)
                if (field.first == QLatin1String("media_id"))
                    sharedMedia.insert(field.second);
    }
    int repeated = 0;
    for (int i = 0; i < photos.size(); ++i) {
        const auto media = manager.lookupTable()->vrkObjectForPhoto(photos[i].photo);
        EXPECT_TRUE(sharedMedia.contains(media->vrkId())) << i;
        EXPECT_EQ(media->emailsSharedWith().allObjects(), QStringList {"friend@example.org"}) << i;
        const int uploads = uploadsOfFile.value(QStringLiteral("photo%1.jpg").arg(i));
        EXPECT_GE(uploads, 1) << i;
        if (uploads > 1) {
            ++repeated;
            EXPECT_TRUE(inFlightAtAStop.contains(QStringLiteral("photo%1.jpg").arg(i)))
                << i << ": uploaded again though its upload was never cut short";
        }
    }
    std::cout << "abrupt stops: " << stops << " (" << stopsInsideUpload << " inside a media upload); photos that "
              << "reached the service more than once: " << repeated << " of " << photos.size() << std::endl;
    RecordProperty("abrupt_stops", stops);
    RecordProperty("photos_uploaded_twice", repeated);
}
