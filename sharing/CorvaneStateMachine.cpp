/*
 * Moves one photo through its share by asynchronous requests: a step builds a request and passes
 * it to send, the reply comes back as a named notification, and the callback registered for that
 * name stores the result and calls the next step. The photo's own steps run one after another;
 * createBoundingBoxes then forks into one chain per box, and checkAllDataFinished joins the chains
 * before the share step. m_run and m_running decide which replies still count, and m_openChains
 * tells when the join is reached. startWithPhotoUpload has to come first, since it sets up this
 * state. A run is left through setIsFinished, errorState or abandonRun.
 */
#include "CorvaneStateMachine.h"

#include "Box.h"
#include "Clock.h"
#include "CorvaneManager.h"
#include "KXCoderAdditions.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LibraryFolders.h"
#include "MainThread.h"
#include "ObjectManager.h"
#include "Photo.h"
#include "Tag.h"
#include "VRKBox.h"
#include "VRKIcon.h"
#include "VRKLookupTable.h"
#include "VRKMedia.h"
#include "VRKMetaPerson.h"
#include "VRKRequest.h"
#include "VRKResponse.h"
#include "VRKTag.h"
#include "WebMirrorContext.h"

#include <QDebug>

namespace {

// These names tie each step to its callback: send puts one on the request and listen registers the
// handler for the same one. A step whose name is missing from listen would never continue, and its
// run would stay open.
const QString kUploadName = QStringLiteral("vrk_media_upload_success_notification");
const QString kExifName = QStringLiteral("vrk_media_exif_upload_success_notification");
const QString kMediaInfoName = QStringLiteral("vrk_media_getinfo_notification");
const QString kBoundingBoxName = QStringLiteral("bounding_box_for_media_notification");
const QString kTagCreationName = QStringLiteral("tag_creation_success_notification");
const QString kTagInfoName = QStringLiteral("vrk_tag_getinfo_notification");
const QString kIconName = QStringLiteral("tag_icon_success_notification");
const QString kConnectName = QStringLiteral("tag_connect_to_media_success_notification");
const QString kPersonName = QStringLiteral("tag_add_person_success_notification");
const QString kPlaceName = QStringLiteral("tag_add_place_success_notification");
const QString kShareName = QStringLiteral("vrk_media_share_with_emails_notification");

// The records a box's chain works with, through the manager's lookup table.
struct BoxMirrors
{
    std::shared_ptr<VRKBox> box;
    std::shared_ptr<VRKTag> tag; // null when the box has no tag
    std::shared_ptr<VRKIcon> icon;
};

// Looks the records up afresh on each call instead of caching them. With no lookup table or no box
// all three pointers stay null, so callers that can meet that case test the one they need.
BoxMirrors mirrorsOf(const std::shared_ptr<Box> &box)
{
    BoxMirrors mirrors;
    const auto table = WebMirrorContext::lookupTable();
    if (!table || !box)
        return mirrors;
    const auto tag = box->tag();
    mirrors.box = table->vrkObjectForBox(box);
    if (tag)
        mirrors.tag = table->vrkObjectForTag(tag);
    // The icon is looked up by box and tag together, and tag may be null here for a box without
    // one.
    mirrors.icon = table->vrkObjectForBoxAndTag(box, tag);
    return mirrors;
}

// The reply's first record when it is of the class asked for and the reply succeeded.
template<class T> std::shared_ptr<T> firstRecord(const std::shared_ptr<VRKResponse> &reply)
{
    if (!reply || !reply->success() || reply->objects().isEmpty())
        return nullptr;
    // The cast gives null for a record of another class, so callers need a single null test for
    // four cases: no reply, a failed reply, an empty one and an unexpected record.
    return std::dynamic_pointer_cast<T>(reply->objects().first().record);
}

// Boxes and tags travel in the callback parameters by identity.
QVariant identityOf(const void *record)
{
    // The address is only a number to compare with, not a pointer to follow: boxOfParam searches
    // m_boxes for it, so a value that matches none of them gives null instead of a dangling
    // access.
    return QVariant::fromValue(quintptr(record));
}

} // namespace

CorvaneStateMachine::CorvaneStateMachine()
{
    listen();
}

CorvaneStateMachine::~CorvaneStateMachine() = default;

std::shared_ptr<CorvaneStateMachine> CorvaneStateMachine::initWithVRKMedia(const std::shared_ptr<VRKMedia> &media)
{
    // The machine has to be owned by a shared_ptr before it runs: send uses weak_from_this and
    // endRun uses shared_from_this, which throws on an object without a shared owner.
    auto machine = std::make_shared<CorvaneStateMachine>();
    machine->m_mediaObject = media;
    if (media && media->photo())
        machine->m_boxes = media->photo()->boxes().allObjects();
    return machine;
}

bool CorvaneStateMachine::isEqual(const CorvaneStateMachine &other) const
{
    return m_mediaObject && other.m_mediaObject && m_mediaObject->isEqual(*other.m_mediaObject);
}

std::shared_ptr<CorvaneStateMachine> CorvaneStateMachine::machineOfCurrentRun(const QVariantMap &callbackParams)
{
    // A missing parameter or a destroyed machine both end up as a null pointer after lock.
    const auto machine = callbackParams.value(OwningObjectParam).value<std::weak_ptr<CorvaneStateMachine>>().lock();
    // The run number is at least 1 once a machine has started, so a missing run parameter, which
    // reads as 0, does not match. A reply sent in run 3 that arrives during run 4 is dropped
    // because 3 is not 4.
    if (!machine || !machine->m_running || callbackParams.value(RunParam).toInt() != machine->m_run)
        return nullptr;
    return machine;
}

// ---- Listening and sending ----------------------------------------------------------------------------------

void CorvaneStateMachine::listen()
{
    // The machine listens for its whole life: a restarted step must hear its reply, and the run check in
    // acceptedReply keeps out everything that is not for the current run.
    listenFor(kUploadName, &CorvaneStateMachine::uploadMediaCallback);
    listenFor(kExifName, &CorvaneStateMachine::uploadExifCallback);
    listenFor(kMediaInfoName, &CorvaneStateMachine::getInfoForMediaCallback);
    listenFor(kBoundingBoxName, &CorvaneStateMachine::createBoundingBoxCallback);
    listenFor(kTagCreationName, &CorvaneStateMachine::createTagForBoxCallback);
    listenFor(kTagInfoName, &CorvaneStateMachine::getInfoForTagWithBoxCallback);
    listenFor(kIconName, &CorvaneStateMachine::uploadIconForBoxCallback);
    listenFor(kConnectName, &CorvaneStateMachine::connectTagToMediaForBoxCallback);
    listenFor(kPersonName, &CorvaneStateMachine::addPersonToTagWithBoxCallback);
    listenFor(kPlaceName, &CorvaneStateMachine::addPlaceToTagWithBoxCallback);
    listenFor(kShareName, &CorvaneStateMachine::shareMediaWithEmailsCallback);
}

void CorvaneStateMachine::listenFor(const QString &name, Handler handler)
{
    // The observer lambda holds a plain this and does not keep the machine alive. The tokens are
    // therefore stored in the machine, so that the registrations are tied to its lifetime.
    m_tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [this, handler](const platform::Notification &notice) {
            if (const ReplyPtr reply = acceptedReply(notice))
                (this->*handler)(reply);
        }));
}

CorvaneStateMachine::ReplyPtr CorvaneStateMachine::acceptedReply(const platform::Notification &notice) const
{
    const auto reply = notice.objectValue.value<std::shared_ptr<VRKResponse>>();
    if (!reply)
        return nullptr;
    // Each machine listens to the same names, so a notice meant for another machine arrives here
    // too; the owner in the parameters sorts them out.
    const auto owner = machineOfCurrentRun(reply->params());
    if (owner.get() != this)
        return nullptr;
    // Set before the handler runs, so the flag is already right if the handler fails the run. Each
    // accepted reply overwrites it, and once the run has ended replies no longer get this far,
    // which leaves the value of the last accepted one.
    m_sessionRefused = !reply->success() && reply->hasErrorName(QStringLiteral("user_key"));
    return reply;
}

// A request that could not be built ends the run here, so steps may pass the result of a request
// builder straight in. A call to send can therefore return with the run already over, and loops
// that send must check for that.
void CorvaneStateMachine::send(const std::shared_ptr<VRKRequest> &request, const QString &replyName,
                               const QVariantMap &params)
{
    if (!request) {
        errorState();
        return;
    }
    request->setFinishedNotification(replyName);
    // A weak pointer, so that a request still on its way does not keep its machine alive.
    request->setCallbackParam(OwningObjectParam, QVariant::fromValue(weak_from_this()));
    request->setCallbackParam(RunParam, m_run);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        request->setCallbackParam(it.key(), it.value());
    // Only the manager that runs the machine sends; a machine outliving it sends nothing.
    const auto manager = CorvaneManager::existingInstance();
    if (!manager) {
        errorState();
        return;
    }
    manager->sendRequest(request);
}

// Searches only the boxes of the current run. A missing parameter reads as 0, which matches no
// real box, and the result is then null.
std::shared_ptr<Box> CorvaneStateMachine::boxOfParam(const ReplyPtr &reply, const QString &name) const
{
    const quintptr identity = reply->params().value(name).value<quintptr>();
    for (const BoxPtr &box : m_boxes)
        if (quintptr(box.get()) == identity)
            return box;
    return nullptr;
}

// ---- The photo ----------------------------------------------------------------------------------------------

void CorvaneStateMachine::startWithPhotoUpload()
{
    // A new number comes before anything is sent, so replies to an earlier run's requests no
    // longer match.
    ++m_run;
    // Must be set before the checks below, because errorState does nothing for a machine that is
    // not running and the failure signal would be lost.
    m_running = true;
    m_isFinished = false;
    m_shareStarted = false;
    m_deadEnd = Dead::None;
    m_sessionRefused = false;
    m_tagLeaders.clear();
    m_tagFollowers.clear();
    m_readyTags.clear();
    const auto photo = m_mediaObject ? m_mediaObject->photo() : nullptr;
    const ObjectManager &library = ObjectManager::sharedManager();
    // A photo in the trash still counts as present; only one found in neither collection is a dead
    // end.
    if (!photo || (!library.photos().containsObject(photo) && !library.trash().containsObject(photo))) {
        m_deadEnd = Dead::PhotoGone;
        errorState();
        return;
    }
    // The photo's boxes as they are now: a box added since the machine was made is shared too.
    m_boxes = m_mediaObject->photo()->boxes().allObjects();
    m_openChains.clear();
    // All chains are opened before the first request goes out. Were they added one at a time, the
    // first chain to end could leave the set empty and start the share while other boxes had not
    // begun.
    for (const BoxPtr &box : std::as_const(m_boxes))
        m_openChains.insert(box.get());
    // A photo with a web identifier is only refreshed, which is how a restarted run avoids a
    // second upload.
    if (m_mediaObject->hasVrkId())
        getInfoForMedia();
    else
        uploadMedia();
}

void CorvaneStateMachine::uploadMedia()
{
    const auto request = m_mediaObject->uploadRequest();
    if (!request) {
        // No picture to send: trying again changes nothing until the file comes back.
        m_deadEnd = Dead::PictureUnreadable;
        // The reason is recorded before the run ends, so that whoever receives the failure signal
        // can read it from deadEnd.
        errorState();
        return;
    }
    send(request, kUploadName);
}

// Clearing m_running is enough to shut out late replies, as machineOfCurrentRun tests it. The run
// number changes only at the next start.
void CorvaneStateMachine::abandonRun()
{
    m_running = false;
    m_openChains.clear();
}

void CorvaneStateMachine::uploadMediaCallback(const ReplyPtr &reply)
{
    const auto media = firstRecord<VRKMedia>(reply);
    if (!media) {
        errorState();
        return;
    }
    m_mediaObject->copyDataFrom(*media);
    if (const auto manager = CorvaneManager::existingInstance())
        manager->mediaUploaded();
    uploadExifData();
}

void CorvaneStateMachine::uploadExifData()
{
    const auto request = m_mediaObject->exifUploadRequest();
    // Without an EXIF request no reply would come to carry the run on, so the next step is called
    // directly.
    if (!request) {
        createBoundingBoxes();
        return;
    }
    send(request, kExifName);
}

void CorvaneStateMachine::uploadExifCallback(const ReplyPtr &reply)
{
    (void)reply; // the EXIF outcome does not decide the share
    createBoundingBoxes();
}

void CorvaneStateMachine::getInfoForMedia()
{
    send(m_mediaObject->getInfoRequest(), kMediaInfoName);
}

void CorvaneStateMachine::getInfoForMediaCallback(const ReplyPtr &reply)
{
    if (const auto media = firstRecord<VRKMedia>(reply)) {
        m_mediaObject->copyDataFrom(*media);
        createBoundingBoxes();
        return;
    }
    // The service no longer knows the photo: upload it again.
    m_mediaObject->setVrkId(QString());
    // With its identifier cleared, the record is treated as new. A run stopped at this point would
    // also begin with an upload the next time.
    uploadMedia();
}

// ---- The boxes ----------------------------------------------------------------------------------------------

void CorvaneStateMachine::createBoundingBoxes()
{
    // Without boxes there is no chain whose end would trigger the check, so it is made here.
    if (m_boxes.isEmpty()) {
        checkAllDataFinished();
        return;
    }
    // A step may end the run (a request that cannot be built); the remaining boxes then stay untouched.
    const int run = m_run;
    // Iterates over a copy because a step called from the loop can reach code that changes the
    // machine. The run number is compared as well as m_running, so that a run started in the
    // meantime is not mixed with this one.
    for (const BoxPtr &box : QList<BoxPtr>(m_boxes)) {
        if (!m_running || m_run != run)
            return;
        const BoxMirrors mirrors = mirrorsOf(box);
        if (!mirrors.box) {
            errorState();
            return;
        }
        // A box created in an earlier run goes straight on to its tag.
        if (mirrors.box->hasVrkId())
            createTagForBox(box);
        else
            send(m_mediaObject->connectToBoundingBoxRequest(mirrors.box), kBoundingBoxName,
                 {{QStringLiteral("bounding_box"), identityOf(box.get())}});
    }
}

void CorvaneStateMachine::createBoundingBoxCallback(const ReplyPtr &reply)
{
    const BoxPtr box = boxOfParam(reply, QStringLiteral("bounding_box"));
    const auto record = firstRecord<VRKBox>(reply);
    if (!box || !record) {
        errorState();
        return;
    }
    const auto mirror = mirrorsOf(box).box;
    mirror->copyDataFrom(*record);
    // The identifier is read after the copy, since the reply's record is what supplies it.
    m_mediaObject->addBoxId(mirror->vrkId());
    createTagForBox(box);
}

void CorvaneStateMachine::createTagForBox(const BoxPtr &box)
{
    const BoxMirrors mirrors = mirrorsOf(box);
    if (!mirrors.tag) {
        uploadIconForBox(box);
        return;
    }
    // One person is one tag on the service however many of their faces the photo has: only one box asks for
    // the tag, and the others wait for its answer.
    const Tag *tag = box->tag().get();
    const Box *leader = m_tagLeaders.value(tag);
    // Take boxes A, B and C of one tag. A finds no leader, becomes it and sends the request; B and
    // C find A and are queued. If B arrives only after the tag is ready, it goes straight to its
    // icon. The leader itself may come through here again, when its tag has to be created anew,
    // and must not be queued behind itself.
    if (leader && leader != box.get()) {
        if (m_readyTags.contains(tag))
            uploadIconForBox(box);
        else
            m_tagFollowers[tag].append(box);
        return;
    }
    m_tagLeaders.insert(tag, box.get());
    if (mirrors.tag->hasVrkId())
        getInfoForTagWithBox(box);
    else
        send(mirrors.tag->createTagRequest(), kTagCreationName, {{QStringLiteral("box"), identityOf(box.get())}});
}

void CorvaneStateMachine::createTagForBoxCallback(const ReplyPtr &reply)
{
    const BoxPtr box = boxOfParam(reply, QStringLiteral("box"));
    const auto record = firstRecord<VRKTag>(reply);
    const auto mirror = box ? mirrorsOf(box).tag : nullptr;
    if (!mirror || !record) {
        errorState();
        return;
    }
    mirror->copyDataFrom(*record);
    m_mediaObject->addTagId(mirror->vrkId());
    tagIsReady(box);
}

void CorvaneStateMachine::tagIsReady(const BoxPtr &box)
{
    const Tag *tag = box->tag().get();
    // Marked ready before the icon steps, so that a box reaching createTagForBox from now on does
    // not join a queue that has already been emptied.
    m_readyTags.insert(tag);
    const int run = m_run;
    uploadIconForBox(box);
    // take removes the queue from the hash and returns it by value, so each follower goes on once
    // and the loop does not depend on m_tagFollowers, which a new run clears.
    for (const BoxPtr &follower : m_tagFollowers.take(tag)) {
        if (!m_running || m_run != run)
            return;
        uploadIconForBox(follower);
    }
}

bool CorvaneStateMachine::leadsItsTag(const BoxPtr &box) const
{
    const auto tag = box->tag();
    // A tag with no leader recorded falls back to the box asked about, which then counts as
    // leading. A box without a tag leads nothing.
    return tag && m_tagLeaders.value(tag.get(), box.get()) == box.get();
}

void CorvaneStateMachine::getInfoForTagWithBox(const BoxPtr &box)
{
    send(mirrorsOf(box).tag->getInfoRequest(), kTagInfoName, {{QStringLiteral("box"), identityOf(box.get())}});
}

void CorvaneStateMachine::getInfoForTagWithBoxCallback(const ReplyPtr &reply)
{
    const BoxPtr box = boxOfParam(reply, QStringLiteral("box"));
    const auto mirror = box ? mirrorsOf(box).tag : nullptr;
    if (!mirror) {
        errorState();
        return;
    }
    if (const auto record = firstRecord<VRKTag>(reply)) {
        mirror->copyDataFrom(*record);
        tagIsReady(box);
        return;
    }
    // The service no longer knows the tag: create it again.
    mirror->setVrkId(QString());
    // The box is still recorded as leader, so it passes the follower test, and with the identifier
    // cleared it takes the create branch. Its followers stay queued meanwhile.
    createTagForBox(box);
}

void CorvaneStateMachine::uploadIconForBox(const BoxPtr &box)
{
    const BoxMirrors mirrors = mirrorsOf(box);
    // The icon needs both the photo and the box to exist on the service, and one that already has
    // an identifier is not sent again. When a condition fails the chain moves on without an icon.
    if (m_mediaObject->hasVrkId() && mirrors.box->hasVrkId() && !mirrors.icon->hasVrkId() && box->imageExists()) {
        if (auto request = mirrors.icon->addIconForTagRequest()) {
            send(request, kIconName, {{QStringLiteral("box"), identityOf(box.get())}});
            return;
        }
        qWarning("Sharing: the face image of a box could not be read; it is shared without its icon");
    }
    afterIconForBox(box);
}

void CorvaneStateMachine::afterIconForBox(const BoxPtr &box)
{
    // Only the leader connects the tag and adds its person and place; a follower's chain ends with
    // its icon, so these requests go out once per tag and not once per face.
    if (box->tag() && leadsItsTag(box))
        connectTagToMediaForBox(box);
    else
        endChainOfBox(box);
}

void CorvaneStateMachine::uploadIconForBoxCallback(const ReplyPtr &reply)
{
    const BoxPtr box = boxOfParam(reply, QStringLiteral("box"));
    const auto record = firstRecord<VRKIcon>(reply);
    if (!box || !record) {
        errorState();
        return;
    }
    mirrorsOf(box).icon->copyDataFrom(*record);
    afterIconForBox(box);
}

void CorvaneStateMachine::connectTagToMediaForBox(const BoxPtr &box)
{
    const BoxMirrors mirrors = mirrorsOf(box);
    if (mirrors.tag && mirrors.tag->hasVrkId())
        send(m_mediaObject->connectToTagRequest(mirrors.tag), kConnectName,
             {{QStringLiteral("box"), identityOf(box.get())}});
    else if (box->tag())
        createTagForBox(box);
    else
        endChainOfBox(box);
}

void CorvaneStateMachine::connectTagToMediaForBoxCallback(const ReplyPtr &reply)
{
    const BoxPtr box = boxOfParam(reply, QStringLiteral("box"));
    // Only success counts here, since no record is read from this reply.
    if (!box || !reply->success()) {
        errorState();
        return;
    }
    const auto tag = box->tag();
    // The person comes before the place: addPersonToTagWithBoxCallback goes on to the place step,
    // while a tag without a person goes there directly.
    if (tag && tag->person())
        addPersonToTagWithBox(box);
    else
        addPlaceToTagWithBox(box);
}

void CorvaneStateMachine::addPersonToTagWithBox(const BoxPtr &box)
{
    const BoxMirrors mirrors = mirrorsOf(box);
    const auto request = mirrors.tag ? mirrors.tag->addPersonToTagRequest() : nullptr;
    if (!request) {
        endChainOfBox(box);
        return;
    }
    send(request, kPersonName, {{QStringLiteral("box"), identityOf(box.get())}});
}

void CorvaneStateMachine::addPersonToTagWithBoxCallback(const ReplyPtr &reply)
{
    const BoxPtr box = boxOfParam(reply, QStringLiteral("box"));
    const auto person = firstRecord<VRKMetaPerson>(reply);
    const auto mirror = box ? mirrorsOf(box).tag : nullptr;
    if (!mirror || !person) {
        errorState();
        return;
    }
    // allPersonsForTagsCreated later looks for this person's identifier on the tag's mirror, so
    // leaving the reply's person unstored would fail the run at the final check.
    mirror->setPerson(person);
    addPlaceToTagWithBox(box);
}

void CorvaneStateMachine::addPlaceToTagWithBox(const BoxPtr &box)
{
    const auto tag = box->tag();
    const auto mirror = tag ? mirrorsOf(box).tag : nullptr;
    const auto request = mirror ? mirror->addPlaceToTagRequest() : nullptr;
    if (!request) {
        endChainOfBox(box);
        return;
    }
    // The place reply names the box's tag; the box identifies the chain that it ends.
    send(request, kPlaceName,
         {{QStringLiteral("tag"), identityOf(tag.get())}, {QStringLiteral("box"), identityOf(box.get())}});
}

void CorvaneStateMachine::addPlaceToTagWithBoxCallback(const ReplyPtr &reply)
{
    const BoxPtr box = boxOfParam(reply, QStringLiteral("box"));
    const auto tag = box ? box->tag() : nullptr;
    // The tag is compared with the one the request was sent for, so a place is not added to a
    // different tag if the box's tag changed while the reply was on its way.
    const bool sameTag = tag && reply->params().value(QStringLiteral("tag")).value<quintptr>() == quintptr(tag.get());
    // The place identifier comes as the text of the first object, not as a record, so firstRecord
    // cannot be used and its checks are made here.
    if (!sameTag || !reply->success() || reply->objects().isEmpty() || reply->objects().first().text.isEmpty()) {
        errorState();
        return;
    }
    mirrorsOf(box).tag->addPlaceId(reply->objects().first().text);
    endChainOfBox(box);
}

// ---- The end of a run ---------------------------------------------------------------------------------------

void CorvaneStateMachine::endChainOfBox(const BoxPtr &box)
{
    // With two boxes, the first to end leaves one open chain and the check below returns at once;
    // the second leaves none and the run goes on to the share step.
    m_openChains.remove(box.get());
    checkAllDataFinished();
}

void CorvaneStateMachine::checkAllDataFinished()
{
    // The order matters: the tests that follow make sense only after the last chain has ended, and
    // m_shareStarted keeps a later call from sending the share request twice.
    if (!m_running || m_shareStarted || !m_openChains.isEmpty())
        return;
    if (!allBoxesUploaded() || !allTagsCreated() || !allPersonsForTagsCreated()) {
        // Every chain has ended and still something is missing: the run cannot complete.
        qWarning("Sharing: a photo's faces could not all be created on the service");
        errorState();
        return;
    }
    m_shareStarted = true;
    shareMediaWithEmails();
}

bool CorvaneStateMachine::allBoxesUploaded() const
{
    for (const BoxPtr &box : m_boxes)
        if (!mirrorsOf(box).box || !mirrorsOf(box).box->hasVrkId())
            return false;
    return true;
}

// Boxes without a tag are skipped; a tag whose mirror is missing counts as not created.
bool CorvaneStateMachine::allTagsCreated() const
{
    for (const BoxPtr &box : m_boxes) {
        const BoxMirrors mirrors = mirrorsOf(box);
        if (box->tag() && !(mirrors.tag && mirrors.tag->hasVrkId()))
            return false;
    }
    return true;
}

// Concerns only tags that have a person in the library. The mirror's person must carry an
// identifier of its own, not just be present.
bool CorvaneStateMachine::allPersonsForTagsCreated() const
{
    for (const BoxPtr &box : m_boxes) {
        const auto tag = box->tag();
        if (!tag || !tag->person())
            continue;
        const BoxMirrors mirrors = mirrorsOf(box);
        if (!mirrors.tag || !mirrors.tag->hasVrkId() || !mirrors.tag->person() || !mirrors.tag->person()->hasVrkId())
            return false;
    }
    return true;
}

void CorvaneStateMachine::shareMediaWithEmails()
{
    // With no address waiting there is nothing to send, and the run finishes successfully without
    // a request.
    if (m_mediaObject->emailsToShareWith().count() == 0) {
        setIsFinished();
        return;
    }
    send(m_mediaObject->shareWithEmailsRequest(), kShareName);
}

void CorvaneStateMachine::shareMediaWithEmailsCallback(const ReplyPtr &reply)
{
    if (!reply->success()) {
        // The addresses stay waiting for the next run.
        errorState();
        return;
    }
    TextSet shared = m_mediaObject->emailsSharedWith();
    // The waiting addresses are added to those of earlier shares, and must be read before the
    // waiting set is emptied below.
    for (const QString &email : m_mediaObject->emailsToShareWith())
        shared.addObject(email);
    m_mediaObject->setEmailsSharedWith(shared);
    m_mediaObject->setEmailsToShareWith(TextSet());
    m_mediaObject->photo()->setDateUploaded(platform::Clock::current().now());
    setIsFinished();
}

void CorvaneStateMachine::setIsFinished()
{
    // Set before the end signal is queued, so that a receiver finds isFinished true.
    m_isFinished = true;
    endRun(FinishedNotification);
    // This notice is posted at once, while the one from endRun waits for the next turn, so
    // observers of this photo hear first. The run is already marked as ended by then.
    if (const auto photo = m_mediaObject ? m_mediaObject->photo() : nullptr)
        platform::NotificationCenter::defaultCenter().postNotificationName(
            FinishedForPhotoIdPrefix + LibraryFolders::identifierText(photo->objectId()));
}

void CorvaneStateMachine::errorState()
{
    // Several chains can fail in one run, and a step may fail after the run was abandoned. Only
    // the first failure of a running machine gives a signal.
    if (!m_running)
        return;
    endRun(FailedNotification);
}

void CorvaneStateMachine::endRun(const QString &signal)
{
    // Cleared at once, although the signal comes later, so that replies arriving in between are
    // ignored and loops over the boxes stop.
    m_running = false;
    m_openChains.clear();
    // Delivered on the next turn of the main loop, as the manager expects its end signals.
    std::shared_ptr<CorvaneStateMachine> self = shared_from_this();
    platform::MainThread::performOnNextTurn([self, signal] {
        platform::Notification notice;
        notice.name = signal;
        notice.objectValue = QVariant::fromValue(self);
        platform::NotificationCenter::defaultCenter().postNotification(notice);
    });
}

// ---- Archive ------------------------------------------------------------------------------------------------

void CorvaneStateMachine::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeObject(m_mediaObject, QStringLiteral("MediaObject"));
    // The boxes are stored as object identifiers, not as copies, so decoding has to find them
    // again in the library. Nothing about the current run is archived.
    encodeArrayAsObjectIds(coder, m_boxes, QStringLiteral("Boxes"));
}

void CorvaneStateMachine::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_mediaObject = coder.decodeObjectOfClass<VRKMedia>(QStringLiteral("MediaObject"));
    m_boxes.clear();
    // Archives before version 2 hold the boxes themselves and later ones their identifiers, so the
    // version decides how the same key is read.
    if (ObjectManager::sharedManager().archiveVersion() < ARCHIVE_VERSION_2) {
        m_boxes = coder.decodeArrayOfObjects<Box>(QStringLiteral("Boxes"));
    } else {
        m_boxes = decodeArrayAsObjectIdsOfClass<Box>(coder, QStringLiteral("Boxes"));
    }
    // A decoded machine counts as unfinished; starting it again skips uploads and creations whose
    // identifiers its records already hold.
    m_isFinished = false;
    m_sleepCountSeconds = 0;
}
