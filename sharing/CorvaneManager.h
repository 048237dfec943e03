#pragma once

#include "CustomConnectionManager.h"

#include <Record.h>
#include <SharingHooks.h>

#include <Clock.h>
#include <Codable.h>
#include <NotificationCenter.h>
#include <Observable.h>
#include <OrderedSet.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ConnectionManager;
class CorvaneStateMachine;
class Photo;
class Tag;
class VRKLookupTable;
class VRKMedia;
class VRKRequest;
class VRKResponse;
class VRKUser;

using ShareQueue = QList<std::shared_ptr<CorvaneStateMachine>>;
// The live manual queue as the sharing alert holds it.
using ShareQueueHandle = std::shared_ptr<const ShareQueue>;

// The process's sharing manager: the account on the photo web service (registering, signing in with a
// ticket, signing out), the two share queues of upload state machines (the user's shares first, then the
// automatic ones), the auto-share embargo, and the web mirror lookup table. It keeps all but the sign-in in
// the archive "CorvaneManager.data" in the library folder, so unfinished sharing goes on in the next run.
//
// One machine runs at a time; its end signal removes it from its queue (finished) or ends the queue's run
// (failed), and the next queue change starts the next machine. Everything runs on the main thread.
class CorvaneManager : public platform::Codable,
                       public platform::Observable,
                       public CustomConnectionManager,
                       public SharingHooks,
                       public std::enable_shared_from_this<CorvaneManager>
{
public:
    inline static const QString ArchiveFileName = QStringLiteral("CorvaneManager.data");
    inline static const QString AutoShareQueueKey = QStringLiteral("autoShareQueue");
    inline static const QString ManualShareQueueKey = QStringLiteral("manualShareQueue");
    inline static const QString AuthenticationSucceededNotification
        = QStringLiteral("VRK_AUTHENTICATION_SUCCEEDED_NOTIFICATION");
    inline static const QString AuthenticationFailedNotification
        = QStringLiteral("VRK_AUTHENTICATION_FAILED_NOTIFICATION");
    inline static const QString AuthenticationFinishedDescriptionKey
        = QStringLiteral("VRK_AUTHENTICATION_FINISHED_DESCRIPTION");
    // The setting naming the service's web site in the "unable to contact" text.
    inline static const QString WebSiteNameDefaultsKey = QStringLiteral("VRKWebSiteName");

    static constexpr double kEmbargoCheckInterval = 30.0;
    static constexpr double kEmbargoAge = 60.0;

    // The single instance, made on first use: read from "CorvaneManager.data" when the library folder holds
    // it (after the library itself has been loaded), else fresh. A file that cannot be read is reported,
    // kept aside, and a fresh manager is used; when no copy of it can be kept, it is left as it is and never
    // written over (archiveLeftAsItIs).
    static CorvaneManager &sharedManager();
    static std::shared_ptr<CorvaneManager> sharedInstance();
    // The instance when it has been made, else null; never makes one.
    static std::shared_ptr<CorvaneManager> existingInstance();
    // Registers the archive classes of the manager, its machines and records.
    static void registerArchiveClasses();
    // What the program does once the library is loaded: makes the manager (reading its archive, which names
    // library records) and lets the library tell it about auto-shared tags and photos.
    static void install();
    // Writes the single instance to "CorvaneManager.data" (the shell's archive bit 16). True when there was
    // nothing to write; false (with the reason) when the file is left as it is.
    static bool saveArchive(QString *error = nullptr);
    // The archive could not be read and no copy of it could be kept: it stays byte for byte, and this manager's
    // state is not saved.
    bool archiveLeftAsItIs() const { return m_archiveLeftAsItIs; }
    // Drops the instance without saving, as a crash would (tests); the next sharedManager() reads the file.
    static void resetSharedManagerForTesting();

    CorvaneManager();
    ~CorvaneManager() override;

    // The connection pool requests go through: the process's pool unless another was set (tests).
    ConnectionManager &connectionPool() const;
    void setConnectionPool(ConnectionManager *pool);

    // ---- Account --------------------------------------------------------------------------------------------
    QString vrkHost() const;
    void sendRequest(const std::shared_ptr<VRKRequest> &request);
    // True when a user is signed in for this run; otherwise takes the next sign-in step and answers false.
    bool verifyAuthentication();
    void registerUserWithFullName(const QString &fullName, const QString &emailAddress, const QString &password);
    void requestTicket();
    void authenticateUser();
    void registerUser();
    void redeemTicket();
    void invalidateCurrentUser();

    void connectionOpened() override;
    void connectionFailed() override;
    void connectionClosed() override;

    QString ticket() const { return m_ticket; }
    void setTicket(const QString &ticket) { m_ticket = ticket; }
    std::shared_ptr<VRKUser> currentUser() const { return m_currentUser; }
    void setCurrentUser(const std::shared_ptr<VRKUser> &user);
    bool userValidForSession() const { return m_userValidForSession; }
    // A sign-in step is under way: an account request awaits its reply, or the stored account is being read.
    bool authenticationInProgress() const { return m_authenticationInProgress || m_checkingAccount; }
    bool registrationInProgress() const { return m_registrationInProgress; }
    // Why the last sign-in or upload failed, in words for the user; empty when none has.
    QString lastProblem() const { return m_lastProblem; }

    // ---- Share queues and embargo ---------------------------------------------------------------------------
    void manualSharePhotos(const QList<std::shared_ptr<Photo>> &photos, const QStringList &emails);
    void autosharePhoto(const std::shared_ptr<Photo> &photo, bool embargo) override;
    void autoshareTag(const std::shared_ptr<Tag> &tag, bool embargo) override;
    void cancelAutosharePhoto(const std::shared_ptr<Photo> &photo) override;
    void cancelAutoshareTag(const std::shared_ptr<Tag> &tag) override;
    void addVRKMediaToAutoshareQueue(const std::shared_ptr<VRKMedia> &media);
    void validateEmbargoedMedia();
    void shareFirstInQueue();
    void clearManualShareQueue();
    void clearAutoShareQueue();
    void finishCurrentAndStop();
    bool sharingInProgress() const;
    // A photo has reached the service: the archive is saved at once, so that a crash from now on refreshes
    // the photo instead of uploading it again.
    void mediaUploaded();
    bool autoUploadInProgress() const { return m_autoUploadInProgress; }
    bool manualUploadInProgress() const { return m_manualUploadInProgress; }

    std::shared_ptr<VRKLookupTable> lookupTable() const { return m_lookupTable; }
    void setLookupTable(const std::shared_ptr<VRKLookupTable> &table);
    const ShareQueue &autoShareQueue() const { return *m_autoShareQueue; }
    const ShareQueue &manualShareQueue() const { return *m_manualShareQueue; }
    ShareQueueHandle manualShareQueueHandle() const { return m_manualShareQueue; }
    const platform::OrderedSet<std::shared_ptr<Record>> &autoShareEmbargos() const { return m_autoShareEmbargos; }

    QVariant valueForKey(const QString &key) const override;
    QString className() const override { return QStringLiteral("CorvaneManager"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    // Arms the embargo timer, listens for replies and end signals, and registers with the pool.
    void start();
    void addObservers();
    QString hostKey() const;
    // The next step of signing in with the stored account; true when signed in already.
    bool takeSignInStep();
    std::shared_ptr<VRKRequest> newAccountRequest() const;
    void finishAccountRequest(const std::shared_ptr<VRKRequest> &request, const QString &replyName);
    void postAuthenticationNotice(const QString &name, const QString &description);
    QString webSiteName() const;
    QString unableToContactText() const;
    // What a failed account reply says, in words for the user.
    static QString refusalReason(const VRKResponse &reply);

    void requestTicketCallback(const platform::Notification &notice);
    // With no notice: the service could not be reached, or a request got no usable reply (transportError).
    void authenticateUserCallback(const platform::Notification *notice, const QString &transportError = {});
    void redeemTicketCallback(const platform::Notification &notice);
    void endRegistration();

    void changeQueue(const QString &key, const std::function<void()> &apply);
    void queueChanged();
    void uploadInProgressFinished(const platform::Notification &notice);
    void uploadInProgressFailed(const platform::Notification &notice);
    void dropDeadAutoShareHead(const CorvaneStateMachine &machine);
    // The machine running now, or null.
    std::shared_ptr<CorvaneStateMachine> runningMachine() const;
    void scheduleEmbargoCheck();
    void saveArchiveNow();

    QString m_ticket;
    std::shared_ptr<VRKUser> m_currentUser;
    std::shared_ptr<VRKLookupTable> m_lookupTable;
    std::shared_ptr<ShareQueue> m_autoShareQueue;
    platform::OrderedSet<std::shared_ptr<Record>> m_autoShareEmbargos;
    platform::Clock::TimerId m_autoShareEmbargoTimer = 0;
    bool m_autoUploadInProgress = false;
    std::shared_ptr<ShareQueue> m_manualShareQueue;
    bool m_manualUploadInProgress = false;
    bool m_authenticationInProgress = false;
    bool m_checkingAccount = false;
    bool m_userValidForSession = false;
    bool m_registrationInProgress = false;
    QString m_fullName;
    QString m_emailAddress;
    QString m_password;
    bool m_finishCurrentAndStop = false;

    bool m_started = false;
    bool m_archiveLeftAsItIs = false;
    bool m_handlingConnectionFailure = false;
    bool m_signedInAfresh = false; // the running upload has had its fresh sign-in
    QString m_lastProblem;
    ConnectionManager *m_pool = nullptr;
    QString m_registeredHostKey;
    std::vector<platform::ObserverToken> m_tokens;
};

Q_DECLARE_METATYPE(ShareQueueHandle)
