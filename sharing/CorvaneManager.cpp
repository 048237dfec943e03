#include "CorvaneManager.h"

#include "ConnectionManager.h"
#include "CorvaneStateMachine.h"
#include "Dates.h"
#include "KXCoderAdditions.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "MainThread.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "PrivateArchiveFile.h"
#include "ServiceSettings.h"
#include "SharingAccount.h"
#include "SharingShellHooks.h"
#include "Tag.h"
#include "UserDefaults.h"
#include "UserKeyStore.h"
#include "Utilities.h"
#include "VRKLookupTable.h"
#include "VRKMedia.h"
#include "VRKObject.h"
#include "VRKRequest.h"
#include "VRKResponse.h"
#include "VRKUser.h"
#include "WebMirrorContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

const QString kTicketReceived = QStringLiteral("ticket_received");
const QString kUserKeyReceived = QStringLiteral("user_key_received");
const QString kUserAuthenticated = QStringLiteral("vrk_user_authenticated_notification");

std::shared_ptr<CorvaneManager> &instanceSlot()
{
    static std::shared_ptr<CorvaneManager> instance;
    return instance;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("CorvaneManager", text);
}

bool neverUploaded(const Photo &photo)
{
    const QDateTime date = photo.dateUploaded();
    return !date.isValid() || date <= platform::distantPast();
}

QDateTime modificationDateOf(const Record &record)
{
    if (const auto *photo = dynamic_cast<const Photo *>(&record))
        return photo->dateModified();
    if (const auto *tag = dynamic_cast<const Tag *>(&record))
        return tag->dateModified();
    return QDateTime();
}

} // namespace

// ---- The single instance ----------------------------------------------------------------------------------

CorvaneManager &CorvaneManager::sharedManager()
{
    return *sharedInstance();
}

std::shared_ptr<CorvaneManager> CorvaneManager::sharedInstance()
{
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::shared_ptr<CorvaneManager> &instance = instanceSlot();
    if (instance)
        return instance;
    registerArchiveClasses();
    QVariant root;
    QString error;
    QString kept;
    const auto result = PrivateArchiveFile::load(ArchiveFileName, &root, &error, &kept);
    if (result == PrivateArchiveFile::LoadResult::Loaded)
        instance = platform::objectFromVariant<CorvaneManager>(root);
    if (result == PrivateArchiveFile::LoadResult::Loaded && !instance) {
        kept = PrivateArchiveFile::setAside(ArchiveFileName);
        error = PrivateArchiveFile::keptText(ArchiveFileName, tr("it holds no sharing manager"), kept);
    }
    const bool unreadable = !instance && result != PrivateArchiveFile::LoadResult::NoFile;
    if (unreadable)
        PrivateArchiveFile::reportKeptAside(ArchiveFileName, kept, error,
                                            kept.isEmpty() ? tr("Sharing starts afresh and is not saved.")
                                                           : tr("Sharing starts afresh."));
    if (!instance)
        instance = std::make_shared<CorvaneManager>();
    // No copy could be kept: what could still be rescued is never written over.
    instance->m_archiveLeftAsItIs = unreadable && kept.isEmpty();
    instance->start();
    return instance;
}

std::shared_ptr<CorvaneManager> CorvaneManager::existingInstance()
{
    return instanceSlot();
}

void CorvaneManager::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VRKLookupTable::registerCodableClasses();
        platform::registerCodableClass<CorvaneManager>(QStringLiteral("CorvaneManager"));
        platform::registerCodableClass<CorvaneStateMachine>(QStringLiteral("CorvaneStateMachine"));
    });
}

void CorvaneManager::install()
{
    SharingHooks::install(&sharedManager());
}

void CorvaneManager::resetSharedManagerForTesting()
{
    SharingHooks::install(nullptr);
    UserKeyStore::install(nullptr);
    std::shared_ptr<CorvaneManager> old = std::move(instanceSlot());
    if (old) {
        // Machines that someone still holds (an alert's queue) stay quiet.
        for (const auto &queue : {old->m_manualShareQueue, old->m_autoShareQueue})
            for (const auto &machine : std::as_const(*queue))
                machine->abandonRun();
        platform::Clock::current().cancel(old->m_autoShareEmbargoTimer);
        if (!old->m_registeredHostKey.isEmpty())
            old->connectionPool().setManagerForHost(nullptr, old->m_registeredHostKey);
        old->m_tokens.clear();
    }
    WebMirrorContext::setLookupTable(nullptr);
    WebMirrorContext::setCurrentUser(nullptr);
}

bool CorvaneManager::saveArchive(QString *error)
{
    const auto instance = instanceSlot();
    if (!instance)
        return true; // never made: nothing changed since the file was written
    if (instance->m_archiveLeftAsItIs) {
        if (error)
            *error = tr("%1 could not be read and no copy of it could be kept; it is left as it is")
                         .arg(ArchiveFileName);
        return false;
    }
    return PrivateArchiveFile::save(instance, ArchiveFileName, error);
}

CorvaneManager::CorvaneManager()
    : m_lookupTable(std::make_shared<VRKLookupTable>())
    , m_autoShareQueue(std::make_shared<ShareQueue>())
    , m_manualShareQueue(std::make_shared<ShareQueue>())
{ }

CorvaneManager::~CorvaneManager()
{
    if (m_autoShareEmbargoTimer)
        platform::Clock::current().cancel(m_autoShareEmbargoTimer);
}

ConnectionManager &CorvaneManager::connectionPool() const
{
    return m_pool ? *m_pool : ConnectionManager::sharedManager();
}

void CorvaneManager::setConnectionPool(ConnectionManager *pool)
{
    if (!m_registeredHostKey.isEmpty())
        connectionPool().setManagerForHost(nullptr, m_registeredHostKey);
    m_pool = pool;
    m_registeredHostKey = hostKey();
    connectionPool().setManagerForHost(this, m_registeredHostKey);
}

void CorvaneManager::start()
{
    if (m_started)
        return;
    m_started = true;
    WebMirrorContext::setLookupTable(m_lookupTable);
    WebMirrorContext::setCurrentUser(m_currentUser);
    scheduleEmbargoCheck();
    addObservers();
    m_registeredHostKey = hostKey();
    connectionPool().setManagerForHost(this, m_registeredHostKey);
}

void CorvaneManager::addObservers()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    m_tokens.push_back(center.addObserver(kTicketReceived, nullptr,
                                          [this](const platform::Notification &n) { requestTicketCallback(n); }));
    m_tokens.push_back(center.addObserver(kUserKeyReceived, nullptr,
                                          [this](const platform::Notification &n) { redeemTicketCallback(n); }));
    m_tokens.push_back(center.addObserver(kUserAuthenticated, nullptr,
                                          [this](const platform::Notification &n) { authenticateUserCallback(&n); }));
    // The end signals of the machines (and the failed HTTP status of any request) stay inside the program:
    // posted on the next turn of the main loop, never on the session bus.
    m_tokens.push_back(center.addObserver(CorvaneStateMachine::FinishedNotification, nullptr,
                                          [this](const platform::Notification &n) { uploadInProgressFinished(n); }));
    m_tokens.push_back(center.addObserver(CorvaneStateMachine::FailedNotification, nullptr,
                                          [this](const platform::Notification &n) { uploadInProgressFailed(n); }));
    // What waits in the automatic queue goes once the user turns automatic sharing on.
    m_tokens.push_back(platform::UserDefaults::standardUserDefaults().observe(
        SharingAccount::AutomaticSharingDefaultsKey, [this](const platform::KeyValueChange &) {
            if (SharingAccount::automaticSharingOn() && !m_autoShareQueue->isEmpty() && !m_autoUploadInProgress
                && !m_manualUploadInProgress && !authenticationInProgress())
                shareFirstInQueue();
        }));
}

QString CorvaneManager::hostKey() const
{
    return ServiceSettings::hostKeyForUrl(ServiceSettings::current().endpoint);
}

QVariant CorvaneManager::valueForKey(const QString &key) const
{
    if (key == AutoShareQueueKey)
        return int(m_autoShareQueue->size());
    if (key == ManualShareQueueKey)
        return int(m_manualShareQueue->size());
    return Observable::valueForKey(key);
}

void CorvaneManager::setLookupTable(const std::shared_ptr<VRKLookupTable> &table)
{
    m_lookupTable = table ? table : std::make_shared<VRKLookupTable>();
    if (m_started)
        WebMirrorContext::setLookupTable(m_lookupTable);
}

void CorvaneManager::setCurrentUser(const std::shared_ptr<VRKUser> &user)
{
    m_currentUser = user;
    if (m_started)
        WebMirrorContext::setCurrentUser(user);
}

// ---- Account ----------------------------------------------------------------------------------------------

QString CorvaneManager::vrkHost() const
{
    return ServiceSettings::current().endpointText();
}

void CorvaneManager::sendRequest(const std::shared_ptr<VRKRequest> &request)
{
    connectionPool().sendRequest(request);
}

std::shared_ptr<VRKRequest> CorvaneManager::newAccountRequest() const
{
    return std::make_shared<VRKRequest>(VRKRequest::requestUri(vrkHost()));
}

void CorvaneManager::finishAccountRequest(const std::shared_ptr<VRKRequest> &request, const QString &replyName)
{
    VRKObject::signRequest(request);
    request->setFinishedNotification(replyName);
    m_authenticationInProgress = true;
    sendRequest(request);
}

bool CorvaneManager::verifyAuthentication()
{
    if (m_authenticationInProgress)
        return false;
    // Signed in: the session does not depend on a connection, and the pool sends each request once one is open.
    if (m_currentUser && m_userValidForSession)
        return true;
    // The stored password is being read from the keyring, which may wait for the user to unlock it: a password
    // the user has given since goes ahead, and otherwise the keyring's answer takes the next step.
    if (m_checkingAccount && SharingAccount::password(SharingAccount::email()).isEmpty())
        return false;
    // Without a usable service there is nothing to connect to; the queues keep what they hold.
    if (const QString problem = ServiceSettings::current().unavailableText(); !problem.isEmpty()) {
        postAuthenticationNotice(AuthenticationFailedNotification, tr("Error: %1").arg(problem));
        return false;
    }
    if (!connectionPool().isConnectedForHost(hostKey())) {
        if (!connectionPool().connectionForHost(hostKey()))
            connectionFailed();
        return false;
    }
    return takeSignInStep();
}

bool CorvaneManager::takeSignInStep()
{
    const QString email = SharingAccount::email();
    if (!email.isEmpty() && SharingAccount::password(email).isEmpty()) {
        m_checkingAccount = true;
        SharingAccount::loadStoredPassword(email, [weak = weak_from_this()](bool found) {
            const auto self = weak.lock();
            if (!self || !self->m_checkingAccount)
                return;
            self->m_checkingAccount = false;
            if (!found)
                SharingShellHooks::current().showLoginStepOnly();
            else if (!self->m_userValidForSession)
                self->shareFirstInQueue();
        });
        return false;
    }
    m_checkingAccount = false;
    if (email.isEmpty()) {
        SharingShellHooks::current().showLoginStepOnly();
        return false;
    }
    if (m_ticket.isEmpty()) {
        requestTicket();
        return false;
    }
    if (!m_currentUser) {
        authenticateUser();
        return false;
    }
    return true;
}

void CorvaneManager::requestTicket()
{
    // A stray call while a ticket is held sends nothing and leaves the sign-in free to go on.
    if (!m_ticket.isEmpty())
        return;
    const ServiceSettings settings = ServiceSettings::current();
    auto request = newAccountRequest();
    request->setPostValue(settings.apiKey, QStringLiteral("api_key"));
    request->setPostValue(QStringLiteral("auth.request_ticket"), QStringLiteral("command"));
    finishAccountRequest(request, kTicketReceived);
}

void CorvaneManager::authenticateUser()
{
    const QString email = SharingAccount::email();
    auto request = newAccountRequest();
    request->setPostValue(ServiceSettings::current().apiKey, QStringLiteral("api_key"));
    request->setPostValue(m_ticket, QStringLiteral("ticket"));
    request->setPostValue(email, QStringLiteral("email"));
    request->setPostValue(SharingAccount::password(email), QStringLiteral("password"));
    request->setPostValue(QStringLiteral("auth.authenticate_user"), QStringLiteral("command"));
    finishAccountRequest(request, kUserAuthenticated);
}

void CorvaneManager::registerUser()
{
    auto request = newAccountRequest();
    request->setPostValue(ServiceSettings::current().apiKey, QStringLiteral("api_key"));
    request->setPostValue(m_fullName, QStringLiteral("name"));
    request->setPostValue(m_emailAddress, QStringLiteral("email"));
    request->setPostValue(m_password, QStringLiteral("password"));
    request->setPostValue(QStringLiteral("auth.register_user"), QStringLiteral("command"));
    finishAccountRequest(request, kUserAuthenticated);
}

void CorvaneManager::redeemTicket()
{
    if (m_ticket.isEmpty())
        return;
    auto request = newAccountRequest();
    request->setPostValue(m_ticket, QStringLiteral("ticket"));
    request->setPostValue(ServiceSettings::current().apiKey, QStringLiteral("api_key"));
    request->setPostValue(QStringLiteral("auth.redeem_ticket"), QStringLiteral("command"));
    finishAccountRequest(request, kUserKeyReceived);
}

void CorvaneManager::registerUserWithFullName(const QString &fullName, const QString &emailAddress,
                                              const QString &password)
{
    m_registrationInProgress = true;
    QString failure;
    if (fullName.split(QLatin1Char(' ')).size() < 2)
        failure = tr("full name must be 2 words");
    else if (!Utilities::validEmail(emailAddress))
        failure = tr("invalid email address");
    else if (password.size() <= 3)
        failure = tr("password too short");
    if (!failure.isEmpty()) {
        m_registrationInProgress = false;
        postAuthenticationNotice(AuthenticationFailedNotification, tr("Error: %1").arg(failure));
        return;
    }
    m_fullName = fullName;
    m_emailAddress = emailAddress;
    m_password = password;
    if (connectionPool().isConnectedForHost(hostKey()))
        registerUser();
    else if (!connectionPool().connectionForHost(hostKey()))
        connectionFailed();
}

void CorvaneManager::endRegistration()
{
    // The values of a registration live only while it runs.
    m_registrationInProgress = false;
    m_fullName.clear();
    m_emailAddress.clear();
    m_password.clear();
}

void CorvaneManager::postAuthenticationNotice(const QString &name, const QString &description)
{
    platform::NotificationCenter::defaultCenter().postNotificationName(
        name, nullptr, {{AuthenticationFinishedDescriptionKey, description}});
}

QString CorvaneManager::webSiteName() const
{
    const QString site = platform::UserDefaults::standardUserDefaults().stringForKey(WebSiteNameDefaultsKey);
    return site.isEmpty() ? ServiceSettings::current().endpoint.host() : site;
}

QString CorvaneManager::unableToContactText() const
{
    return tr("unable to contact ") + webSiteName();
}

QString CorvaneManager::refusalReason(const VRKResponse &reply)
{
    static const QList<QPair<const char *, const char *>> reasons {{"api_key", "invalid API key"},
                                                                   {"ticket", "invalid ticket sent"},
                                                                   {"email", "invalid email address"},
                                                                   {"password", "invalid password"},
                                                                   {"name", "invalid name"}};
    for (const auto &[name, text] : reasons)
        if (reply.hasErrorName(QLatin1String(name)))
            return tr(text);
    return tr("invalid email address or password");
}

void CorvaneManager::requestTicketCallback(const platform::Notification &notice)
{
    const auto reply = notice.objectValue.value<std::shared_ptr<VRKResponse>>();
    m_authenticationInProgress = false;
    const QString number
        = reply && reply->success() && !reply->objects().isEmpty() ? reply->objects().first().text : QString();
    if (number.isEmpty()) {
        // The service answered: the user hears what it said, rather than waiting for a sign-in that has ended.
        m_lastProblem = reply && !reply->errorGroups().isEmpty() ? refusalReason(*reply)
                                                                 : tr("the sharing service answered without a ticket");
        postAuthenticationNotice(AuthenticationFailedNotification, tr("Error: %1").arg(m_lastProblem));
        return;
    }
    m_ticket = number;
    platform::MainThread::performOnNextTurn([weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->verifyAuthentication();
    });
}

void CorvaneManager::authenticateUserCallback(const platform::Notification *notice, const QString &transportError)
{
    if (!notice && m_userValidForSession)
        return;
    const auto reply = notice ? notice->objectValue.value<std::shared_ptr<VRKResponse>>() : nullptr;
    if (reply && reply->success()) {
        QString text;
        if (m_registrationInProgress) {
            SharingAccount::setEmail(m_emailAddress);
            SharingAccount::storePassword(m_emailAddress, m_password);
            endRegistration();
            text = tr("Registration succeeded!");
            m_authenticationInProgress = false;
            postAuthenticationNotice(AuthenticationSucceededNotification, text);
            verifyAuthentication();
            return;
        }
        text = tr("Sharing enabled!");
        redeemTicket();
        postAuthenticationNotice(AuthenticationSucceededNotification, text);
        return;
    }
    m_authenticationInProgress = false;
    endRegistration();
    QString reason;
    if (!reply) {
        reason = transportError.isEmpty() ? unableToContactText() : transportError;
    } else {
        // A ticket the service refuses is never accepted later: the next attempt asks for a new one.
        if (reply->hasErrorName(QStringLiteral("ticket")))
            m_ticket.clear();
        reason = refusalReason(*reply);
    }
    m_lastProblem = reason;
    postAuthenticationNotice(AuthenticationFailedNotification, tr("Error: %1").arg(reason));
}

void CorvaneManager::redeemTicketCallback(const platform::Notification &notice)
{
    m_authenticationInProgress = false;
    const auto reply = notice.objectValue.value<std::shared_ptr<VRKResponse>>();
    if (!reply)
        return;
    const auto user = reply->success() ? reply->firstRecordOfClass<VRKUser>() : nullptr;
    if (user) {
        setCurrentUser(user);
        m_userValidForSession = true;
        // A ticket is redeemed once: signing in again takes a fresh one.
        m_ticket.clear();
        shareFirstInQueue();
        return;
    }
    // A reply without the account is a failed redeem; a refused ticket is dropped for a new one.
    if (!reply->success() && reply->hasErrorName(QStringLiteral("ticket")))
        m_ticket.clear();
}

void CorvaneManager::invalidateCurrentUser()
{
    setCurrentUser(nullptr);
    m_authenticationInProgress = false;
    m_userValidForSession = false;
}

void CorvaneManager::connectionOpened()
{
    // Requests wait in the pool for their connection, so a new connection matters only to a sign-in that
    // waits for one: an upload that ended on a failure is not started again by the next connection.
    if (m_registrationInProgress)
        registerUser();
    else if (!m_userValidForSession)
        shareFirstInQueue();
}

void CorvaneManager::connectionFailed()
{
    if (m_handlingConnectionFailure)
        return;
    // While the failure is handled, no queue change starts another upload: the next start is the next
    // share, sign-in or connection, not a loop of reconnections.
    m_handlingConnectionFailure = true;
    SharingShellHooks::current().showAlertWithType(SharingShellHooks::SharingUnableToConnect, {});
    if (const auto machine = runningMachine())
        machine->abandonRun();
    m_registrationInProgress = false;
    if (m_autoUploadInProgress)
        SharingShellHooks::current().setAutosharingPhotos(false);
    m_autoUploadInProgress = false;
    // The share in progress stays queued: no reply refused it, and it goes on at the next sign-in.
    m_manualUploadInProgress = false;
    m_finishCurrentAndStop = false; // the upload in progress has ended
    // A reply that came and could not be read is told as such: the service was reached.
    const QString error = connectionPool().lastErrorForHost(hostKey());
    QString reason;
    if (!error.isEmpty() && connectionPool().lastErrorWasAReply(hostKey()))
        reason = tr("the reply from %1 could not be read: %2").arg(webSiteName(), error);
    else if (!error.isEmpty())
        reason = tr("%1: %2").arg(unableToContactText(), error);
    m_lastProblem = error.isEmpty() ? unableToContactText() : reason;
    authenticateUserCallback(nullptr, reason);
    m_handlingConnectionFailure = false;
}

void CorvaneManager::connectionClosed()
{
    // Servers close idle connections, and some close after every reply: the session outlives its connection.
    // The pool opens a new one for the next request, and a request the close left unanswered fails on its own.
}

// ---- Share queues -----------------------------------------------------------------------------------------

void CorvaneManager::manualSharePhotos(const QList<std::shared_ptr<Photo>> &photos, const QStringList &emails)
{
    ShareQueue added;
    for (const auto &photo : photos) {
        if (!photo)
            continue;
        const auto media = m_lookupTable->vrkObjectForPhoto(photo);
        for (const QString &email : emails)
            media->addEmailToShare(email);
        auto machine = CorvaneStateMachine::initWithVRKMedia(media);
        // A photo that waits in the queue already takes the addresses through its record: queued twice, it
        // would be shared twice. One that is being sent now is queued again for what was added meanwhile.
        const auto running = runningMachine();
        const bool waiting
            = std::any_of(m_manualShareQueue->cbegin(), m_manualShareQueue->cend(),
                          [&](const auto &queued) { return queued != running && queued->isEqual(*machine); });
        if (!waiting)
            added.append(machine);
    }
    if (added.isEmpty()) {
        // Asked again for a share that waits: it is started now when it can be, as a new one would be.
        if (!m_autoUploadInProgress && !m_manualUploadInProgress && !authenticationInProgress())
            shareFirstInQueue();
        return;
    }
    changeQueue(ManualShareQueueKey, [&] {
        m_manualShareQueue->append(added);
        SharingShellHooks::current().didAddPhotosToShareQueueWhileAlreadySharing(int(added.size()));
    });
    saveArchiveNow();
}

void CorvaneManager::saveArchiveNow()
{
    // Photos just queued, or just uploaded, survive a crash before their share finishes.
    SharingShellHooks::current().saveArchives(SharingShellHooks::SharingArchiveMask, false);
}

void CorvaneManager::autosharePhoto(const std::shared_ptr<Photo> &photo, bool embargo)
{
    if (!photo)
        return;
    // A person's mark alone sends nothing: the user's consent is the setting, and a photo named while it is off
    // is never sent on its own, not even once it is turned on.
    if (!SharingAccount::automaticSharingOn()) {
        m_autoShareEmbargos.removeObject(photo);
        return;
    }
    if (embargo) {
        m_autoShareEmbargos.addObject(photo);
        return;
    }
    m_autoShareEmbargos.removeObject(photo);
    QStringList emails;
    for (const auto &tag : photo->tags()) {
        if (!tag || !tag->autoshare())
            continue;
        for (const QString &email : tag->shareableEmails())
            if (!emails.contains(email))
                emails.append(email);
    }
    if (emails.isEmpty())
        return;
    const auto media = m_lookupTable->vrkObjectForPhoto(photo);
    media->addEmailsToShare(emails);
    addVRKMediaToAutoshareQueue(media);
}

void CorvaneManager::autoshareTag(const std::shared_ptr<Tag> &tag, bool embargo)
{
    if (!tag)
        return;
    if (!SharingAccount::automaticSharingOn()) {
        m_autoShareEmbargos.removeObject(tag);
        return;
    }
    if (embargo) {
        m_autoShareEmbargos.addObject(tag);
        return;
    }
    m_autoShareEmbargos.removeObject(tag);
    const QStringList emails = tag->shareableEmails();
    if (emails.isEmpty() || tag->photos().count() == 0)
        return;
    QList<std::shared_ptr<Photo>> photos;
    for (const auto &photo : tag->photos())
        if (photo)
            photos.append(photo);
    std::stable_sort(photos.begin(), photos.end(),
                     [](const auto &a, const auto &b) { return a->compareByDate(*b) < 0; });
    for (const auto &photo : std::as_const(photos)) {
        const auto media = m_lookupTable->vrkObjectForPhoto(photo);
        if (neverUploaded(*photo)) {
            media->addEmailsToShare(emails);
            addVRKMediaToAutoshareQueue(media);
            continue;
        }
        QStringList remaining;
        for (const QString &email : emails)
            if (!media->emailsSharedWith().containsObject(email))
                remaining.append(email);
        if (!remaining.isEmpty() && photo->dateModified() > photo->dateUploaded()) {
            media->addEmailsToShare(remaining);
            addVRKMediaToAutoshareQueue(media);
        }
    }
}

void CorvaneManager::cancelAutosharePhoto(const std::shared_ptr<Photo> &photo)
{
    if (photo)
        m_autoShareEmbargos.removeObject(photo);
}

void CorvaneManager::cancelAutoshareTag(const std::shared_ptr<Tag> &tag)
{
    if (tag)
        m_autoShareEmbargos.removeObject(tag);
}

void CorvaneManager::addVRKMediaToAutoshareQueue(const std::shared_ptr<VRKMedia> &media)
{
    const auto machine = CorvaneStateMachine::initWithVRKMedia(media);
    for (const auto &queued : std::as_const(*m_autoShareQueue))
        if (queued->isEqual(*machine))
            return; // the queued record carries the new addresses itself
    changeQueue(AutoShareQueueKey, [&] { m_autoShareQueue->append(machine); });
    saveArchiveNow();
}

void CorvaneManager::scheduleEmbargoCheck()
{
    std::weak_ptr<CorvaneManager> weak = weak_from_this();
    m_autoShareEmbargoTimer = platform::Clock::current().schedule(kEmbargoCheckInterval, [weak] {
        if (const auto self = weak.lock()) {
            self->m_autoShareEmbargoTimer = 0;
            self->validateEmbargoedMedia();
        }
    });
}

void CorvaneManager::validateEmbargoedMedia()
{
    if (!SharingAccount::automaticSharingOn()) {
        // Turned off while records waited: they are let go unsent.
        m_autoShareEmbargos = {};
    } else if (!m_autoUploadInProgress && !m_manualUploadInProgress) {
        const QDateTime limit = platform::Clock::current().now().addMSecs(qint64(-kEmbargoAge * 1000));
        QList<std::shared_ptr<Record>> aged;
        for (const auto &record : m_autoShareEmbargos) {
            const QDateTime modified = modificationDateOf(*record);
            if (!modified.isValid() || modified < limit)
                aged.append(record);
        }
        const ObjectManager &library = ObjectManager::sharedManager();
        for (const auto &record : std::as_const(aged)) {
            if (!m_autoShareEmbargos.containsObject(record))
                continue;
            const auto photo = std::dynamic_pointer_cast<Photo>(record);
            const auto tag = std::dynamic_pointer_cast<Tag>(record);
            if (photo && library.photos().containsObject(photo))
                autosharePhoto(photo, false);
            else if (tag && library.tags().contains(tag))
                autoshareTag(tag, false);
            else
                m_autoShareEmbargos.removeObject(record);
        }
    }
    if (!m_autoShareEmbargoTimer)
        scheduleEmbargoCheck();
}

std::shared_ptr<CorvaneStateMachine> CorvaneManager::runningMachine() const
{
    if (m_manualUploadInProgress && !m_manualShareQueue->isEmpty())
        return m_manualShareQueue->first();
    if (m_autoUploadInProgress && !m_autoShareQueue->isEmpty())
        return m_autoShareQueue->first();
    return nullptr;
}

void CorvaneManager::shareFirstInQueue()
{
    if (m_autoUploadInProgress || m_manualUploadInProgress || authenticationInProgress())
        return;
    // Nothing starts, and nothing is said at every queue change, until a service is set up.
    if (!ServiceSettings::current().isUsable())
        return;
    if (!verifyAuthentication())
        return;
    SharingShellHooks &shell = SharingShellHooks::current();
    if (!m_manualShareQueue->isEmpty()) {
        m_manualUploadInProgress = true;
        const auto head = m_manualShareQueue->first();
        if (!shell.hasQueuedAlertWithSpecificType(SharingShellHooks::SharingPhotos))
            shell.showAlertWithType(
                SharingShellHooks::SharingPhotos,
                {{SharingShellHooks::TotalNumberOfPhotosToShareKey, int(m_manualShareQueue->size())},
                 {SharingShellHooks::PhotosToBeSharedKey, QVariant::fromValue(manualShareQueueHandle())}});
        head->startWithPhotoUpload();
    } else if (!m_autoShareQueue->isEmpty() && SharingAccount::automaticSharingOn()) {
        // Photos queued for automatic sharing wait while it is off.
        m_autoUploadInProgress = true;
        shell.setAutosharingPhotos(true);
        m_autoShareQueue->first()->startWithPhotoUpload();
    }
}

void CorvaneManager::changeQueue(const QString &key, const std::function<void()> &apply)
{
    willChangeValueForKey(key);
    apply();
    didChangeValueForKey(key);
    queueChanged();
}

void CorvaneManager::queueChanged()
{
    if (m_finishCurrentAndStop) {
        m_finishCurrentAndStop = false; // the stop has taken effect
        return;
    }
    if (m_handlingConnectionFailure)
        return;
    if (!m_autoUploadInProgress && !m_manualUploadInProgress && !authenticationInProgress())
        shareFirstInQueue();
}

void CorvaneManager::uploadInProgressFinished(const platform::Notification &notice)
{
    const auto machine = notice.objectValue.value<std::shared_ptr<CorvaneStateMachine>>();
    if (!machine || machine != runningMachine())
        return; // not the run we wait for (one that was already ended)
    SharingShellHooks &shell = SharingShellHooks::current();
    shell.breakEventLoop();
    m_signedInAfresh = false;
    if (m_manualUploadInProgress) {
        m_manualUploadInProgress = false;
        changeQueue(ManualShareQueueKey, [&] {
            m_manualShareQueue->removeFirst();
            shell.saveArchives(SharingShellHooks::SharingArchiveMask, false);
            shell.updateSharingAlertProgress();
            if (m_manualShareQueue->isEmpty())
                shell.showAlertWithType(SharingShellHooks::SharingPhotosSucceeded, {});
        });
    } else if (m_autoUploadInProgress) {
        m_autoUploadInProgress = false;
        changeQueue(AutoShareQueueKey, [&] {
            m_autoShareQueue->removeFirst();
            shell.saveArchives(SharingShellHooks::SharingArchiveMask, false);
            if (m_autoShareQueue->isEmpty())
                shell.setAutosharingPhotos(false);
        });
    }
}

void CorvaneManager::uploadInProgressFailed(const platform::Notification &notice)
{
    std::shared_ptr<CorvaneStateMachine> machine = notice.objectValue.value<std::shared_ptr<CorvaneStateMachine>>();
    // A request that got no usable reply (a lost connection, a time-out, a failed HTTP status) says why; a
    // machine ends on a step the service refused.
    QString transportError;
    if (const auto request = notice.objectValue.value<std::shared_ptr<VRKRequest>>()) {
        transportError = request->lastError();
        if (!request->callbackParams().contains(CorvaneStateMachine::OwningObjectParam)) {
            // An account command: no upload ran, only the sign-in ends.
            authenticateUserCallback(nullptr, transportError);
            return;
        }
        machine = CorvaneStateMachine::machineOfCurrentRun(request->callbackParams());
    }
    if (!machine || machine != runningMachine())
        return; // a request of a run that has already ended
    machine->abandonRun();
    SharingShellHooks::current().breakEventLoop();
    if (m_autoUploadInProgress && machine->deadEnd() != CorvaneStateMachine::Dead::None) {
        dropDeadAutoShareHead(*machine);
        return;
    }
    if (machine->sessionRefused() && !m_signedInAfresh && !m_finishCurrentAndStop) {
        // The service has ended the session: sign in afresh, with a new ticket, and the run starts again
        // from what its records hold. Once per run, so a service that refuses every key is not asked for ever.
        m_signedInAfresh = true;
        m_autoUploadInProgress = false;
        m_manualUploadInProgress = false;
        invalidateCurrentUser();
        m_ticket.clear();
        shareFirstInQueue();
        return;
    }
    m_lastProblem = transportError.isEmpty() ? tr("the sharing service refused a step of the upload") : transportError;
    SharingShellHooks::current().showAlertWithType(SharingShellHooks::SharingPhotosFailed, {});
    // Nothing is uploaded automatically until the next start: the indicator does not claim otherwise.
    if (m_autoUploadInProgress)
        SharingShellHooks::current().setAutosharingPhotos(false);
    m_autoUploadInProgress = false;
    // The upload has ended, so a pending stop takes effect now: clearing the manual queue starts nothing
    // (the queue change consumes the stop), and without a queue change the stop is cleared here. A share that
    // no reply refused (the connection or the server failed) stays queued for the next sign-in: what it has
    // done is in its records, so it goes on from there and sends nothing twice.
    if (m_manualUploadInProgress && transportError.isEmpty())
        clearManualShareQueue();
    m_manualUploadInProgress = false;
    m_finishCurrentAndStop = false;
    authenticateUserCallback(nullptr, transportError);
}

void CorvaneManager::dropDeadAutoShareHead(const CorvaneStateMachine &machine)
{
    // Retrying could never succeed and would hold back every later photo: the entry goes, the user is told
    // once which photo it was, and the queue goes on (unless a stop is pending, which this change consumes).
    const auto media = machine.mediaObject();
    const auto photo = media ? media->photo() : nullptr;
    QString name = photo ? photo->caption() : QString();
    if (name.isEmpty() && photo)
        name = QFileInfo(photo->imagePath()).fileName();
    if (name.isEmpty())
        name = tr("a photo");
    const QString text = machine.deadEnd() == CorvaneStateMachine::Dead::PhotoGone
        ? tr("\"%1\" was not shared: it is no longer in the library. The next photos are shared.")
        : tr("\"%1\" was not shared: its picture cannot be read. The next photos are shared.");
    SharingShellHooks &shell = SharingShellHooks::current();
    shell.showAlertWithType(SharingShellHooks::SharingNotice, {{SharingShellHooks::MessageKey, text.arg(name)}});
    m_autoUploadInProgress = false;
    changeQueue(AutoShareQueueKey, [&] {
        m_autoShareQueue->removeFirst();
        shell.saveArchives(SharingShellHooks::SharingArchiveMask, false);
        if (m_autoShareQueue->isEmpty())
            shell.setAutosharingPhotos(false);
    });
}

void CorvaneManager::clearManualShareQueue()
{
    if (const auto machine = m_manualUploadInProgress ? runningMachine() : nullptr)
        machine->abandonRun();
    m_manualUploadInProgress = false;
    changeQueue(ManualShareQueueKey, [&] { m_manualShareQueue->clear(); });
}

void CorvaneManager::clearAutoShareQueue()
{
    if (const auto machine = m_autoUploadInProgress ? runningMachine() : nullptr)
        machine->abandonRun();
    m_autoUploadInProgress = false;
    changeQueue(AutoShareQueueKey, [&] { m_autoShareQueue->clear(); });
}

void CorvaneManager::finishCurrentAndStop()
{
    // With nothing running there is nothing to finish; a stop left pending would keep sharingInProgress
    // true until some later queue change.
    if (m_autoUploadInProgress || m_manualUploadInProgress)
        m_finishCurrentAndStop = true;
}

void CorvaneManager::mediaUploaded()
{
    saveArchiveNow();
}

bool CorvaneManager::sharingInProgress() const
{
    return m_autoUploadInProgress || m_manualUploadInProgress || m_finishCurrentAndStop;
}

// ---- Archive ----------------------------------------------------------------------------------------------

void CorvaneManager::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_lookupTable, QStringLiteral("LookupTable"));
    coder.encodeArray(*m_manualShareQueue, QStringLiteral("ManualShareQueue"));
    coder.encodeArray(*m_autoShareQueue, QStringLiteral("AutoShareQueue"));
    encodeArrayAsObjectIds(coder, m_autoShareEmbargos.allObjects(), QStringLiteral("AutoShareEmbargos"));
}

void CorvaneManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    setLookupTable(coder.decodeObjectOfClass<VRKLookupTable>(QStringLiteral("LookupTable")));
    *m_manualShareQueue = coder.decodeArrayOfObjects<CorvaneStateMachine>(QStringLiteral("ManualShareQueue"));
    *m_autoShareQueue = coder.decodeArrayOfObjects<CorvaneStateMachine>(QStringLiteral("AutoShareQueue"));
    m_autoShareEmbargos = {};
    const QList<std::shared_ptr<Record>> embargoed = ObjectManager::sharedManager().archiveVersion() < ARCHIVE_VERSION_2
        ? coder.decodeArrayOfObjects<Record>(QStringLiteral("AutoShareEmbargos"))
        : decodeArrayAsObjectIdsForKey(coder, QStringLiteral("AutoShareEmbargos"));
    for (const auto &record : embargoed)
        if (std::dynamic_pointer_cast<Photo>(record) || std::dynamic_pointer_cast<Tag>(record))
            m_autoShareEmbargos.addObject(record);
}
