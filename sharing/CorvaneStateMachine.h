#pragma once

#include <Codable.h>
#include <NotificationCenter.h>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class Box;
class Tag;
class VRKMedia;
class VRKRequest;
class VRKResponse;

// Shares one photo with the web service: uploads it (or refreshes it when the service has it already), sends
// its EXIF properties, creates each face box with its tag, icon, connection, person and place, and shares it
// with the addresses waiting in its media record. The machine keeps no state of its own: what is done is
// what the web mirror records hold (their web identifiers), so a run that was stopped or failed continues
// where it left off when it is started again.
//
// The boxes advance side by side; the share step starts once every box's chain of commands has ended. A run
// ends with exactly one of two signals, posted on the next turn of the main loop on the default centre with
// the machine as the notice's value: "vrk_state_machine_finished" or "vrk_state_machine_failed". Replies are
// accepted only when they carry this machine and its current run; anything arriving after the run ended is
// ignored. Main thread only.
class CorvaneStateMachine : public platform::Codable, public std::enable_shared_from_this<CorvaneStateMachine>
{
public:
    inline static const QString FinishedNotification = QStringLiteral("vrk_state_machine_finished");
    inline static const QString FailedNotification = QStringLiteral("vrk_state_machine_failed");
    inline static const QString FinishedForPhotoIdPrefix = QStringLiteral("vrk_state_machine_finished_for_photo_id_");

    // Callback parameters every request of a machine carries.
    inline static const QString OwningObjectParam = QStringLiteral("owning_object");
    inline static const QString RunParam = QStringLiteral("owning_run");

    CorvaneStateMachine();
    ~CorvaneStateMachine() override;
    // A machine for the media record, working through the boxes its photo has now.
    static std::shared_ptr<CorvaneStateMachine> initWithVRKMedia(const std::shared_ptr<VRKMedia> &media);

    std::shared_ptr<VRKMedia> mediaObject() const { return m_mediaObject; }
    void setMediaObject(const std::shared_ptr<VRKMedia> &media) { m_mediaObject = media; }
    const QList<std::shared_ptr<Box>> &boxes() const { return m_boxes; }
    void setBoxes(const QList<std::shared_ptr<Box>> &boxes) { m_boxes = boxes; }
    bool isFinished() const { return m_isFinished; }
    bool isRunning() const { return m_running; }
    // Numbers the runs; a request's "owning_run" names the run that sent it.
    int runNumber() const { return m_run; }

    // Starts a run (the manager calls it on the head of a queue).
    void startWithPhotoUpload();
    // Ends the current run without a signal: the manager has already ended it (connection lost, a failed
    // HTTP status, a stop). Replies still on their way are ignored.
    void abandonRun();

    // Why the last run failed for good, so that starting it again cannot help: its photo has left the
    // library, or it has never been uploaded and its picture cannot be read. None for any other outcome.
    enum class Dead { None, PhotoGone, PictureUnreadable };
    Dead deadEnd() const { return m_deadEnd; }
    // The last run failed because the service no longer took the account's key: the session is over, and
    // the run can go on once the user is signed in afresh.
    bool sessionRefused() const { return m_sessionRefused; }

    // Both machines have media records and the records are equal; a machine without one equals nothing.
    bool isEqual(const CorvaneStateMachine &other) const;

    // The machine that sent a request, from its callback parameters, when it is still alive and the request
    // belongs to its current run.
    static std::shared_ptr<CorvaneStateMachine> machineOfCurrentRun(const QVariantMap &callbackParams);

    QString className() const override { return QStringLiteral("CorvaneStateMachine"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    using BoxPtr = std::shared_ptr<Box>;
    using ReplyPtr = std::shared_ptr<VRKResponse>;
    using Handler = void (CorvaneStateMachine::*)(const ReplyPtr &);

    void listen();
    void listenFor(const QString &name, Handler handler);
    // The reply of a notice when it belongs to this machine's current run.
    ReplyPtr acceptedReply(const platform::Notification &notice) const;
    // The box of this run that a callback parameter names.
    BoxPtr boxOfParam(const ReplyPtr &reply, const QString &name) const;
    void send(const std::shared_ptr<VRKRequest> &request, const QString &replyName, const QVariantMap &params = {});

    void uploadMedia();
    void uploadMediaCallback(const ReplyPtr &reply);
    void uploadExifData();
    void uploadExifCallback(const ReplyPtr &reply);
    void getInfoForMedia();
    void getInfoForMediaCallback(const ReplyPtr &reply);
    void createBoundingBoxes();
    void createBoundingBoxCallback(const ReplyPtr &reply);
    void createTagForBox(const BoxPtr &box);
    void createTagForBoxCallback(const ReplyPtr &reply);
    void getInfoForTagWithBox(const BoxPtr &box);
    void getInfoForTagWithBoxCallback(const ReplyPtr &reply);
    void uploadIconForBox(const BoxPtr &box);
    void afterIconForBox(const BoxPtr &box);
    void uploadIconForBoxCallback(const ReplyPtr &reply);
    void connectTagToMediaForBox(const BoxPtr &box);
    void connectTagToMediaForBoxCallback(const ReplyPtr &reply);
    void addPersonToTagWithBox(const BoxPtr &box);
    void addPersonToTagWithBoxCallback(const ReplyPtr &reply);
    void addPlaceToTagWithBox(const BoxPtr &box);
    void addPlaceToTagWithBoxCallback(const ReplyPtr &reply);
    // A box's chain has reached its end.
    void endChainOfBox(const BoxPtr &box);
    // The box whose chain creates, connects and completes its tag in this run: the first of the tag's boxes
    // to get there. The other boxes of the tag wait for the tag and then only send their icons.
    bool leadsItsTag(const BoxPtr &box) const;
    // The tag of the box exists on the service now: the boxes that waited for it go on.
    void tagIsReady(const BoxPtr &box);
    void checkAllDataFinished();
    bool allBoxesUploaded() const;
    bool allTagsCreated() const;
    bool allPersonsForTagsCreated() const;
    void shareMediaWithEmails();
    void shareMediaWithEmailsCallback(const ReplyPtr &reply);

    void setIsFinished();
    void errorState();
    void endRun(const QString &signal);

    std::shared_ptr<VRKMedia> m_mediaObject;
    QList<BoxPtr> m_boxes;
    unsigned m_sleepCountSeconds = 0;
    bool m_isFinished = false;
    Dead m_deadEnd = Dead::None;
    mutable bool m_sessionRefused = false;

    bool m_running = false;
    bool m_shareStarted = false;
    int m_run = 0;
    // Boxes (by identity) whose chain of commands has not ended in this run.
    QSet<const Box *> m_openChains;
    // Per library tag of this run: the box leading its chain, the boxes waiting for it, and whether it exists.
    QHash<const Tag *, const Box *> m_tagLeaders;
    QHash<const Tag *, QList<BoxPtr>> m_tagFollowers;
    QSet<const Tag *> m_readyTags;
    std::vector<platform::ObserverToken> m_tokens;
};

Q_DECLARE_METATYPE(std::shared_ptr<CorvaneStateMachine>)
Q_DECLARE_METATYPE(std::weak_ptr<CorvaneStateMachine>)
