#include "FaceSuggestionController.h"

#include "AlertTypes.h"
#include "GridCommands.h"

#include <Box.h>
#include <BoxView.h>
#include <FaceDescriptorStore.h>
#include <LibraryChangeJournal.h>
#include <LibraryFaceSuggestions.h>
#include <MainThread.h>
#include <ObjectManager.h>
#include <PeopleRecord.h>
#include <Tag.h>
#include <UndoManager.h>

#include <QCoreApplication>

#include <map>
#include <thread>

namespace {

// Up to this many faces the suggestions are built on the main thread at once (well under a frame's time).
constexpr size_t MostFacesBuiltAtOnce = 2000;
// The boxes of a large library read on the main thread at one turn, to compare the suggestions with them.
constexpr qsizetype BoxesReadAtOnce = 4096;

QString tr(const char *text, int n = -1)
{
    return QCoreApplication::translate("FaceSuggestionController", text, nullptr, n);
}

} // namespace

FaceSuggestionController::FaceSuggestionController(BoxView *grid, GridCommands &commands)
    : m_grid(grid)
    , m_commands(commands)
{
    attachToLibrary();
    PeopleRecord::shared().bornChanged = [this](double personId) {
        m_suggestions->bornChanged(personId);
        redraw();
    };
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(400);
    QObject::connect(&m_reloadTimer, &QTimer::timeout, [this] { reload(); });
    if (m_grid) {
        FaceSuggestionMarks &marks = m_grid->suggestionMarks();
        marks.setSource([this](double boxId) { return offersFor(boxId); });
        marks.setAnswered([this](const QList<double> &boxIds, FaceSuggestionMarks::Answer answer,
                                 std::optional<double> personId) { this->answer(boxIds, answer, personId); });
    }
}

FaceSuggestionController::~FaceSuggestionController()
{
    *m_alive = false;
    *m_comparingAside->stop = true;
    { // a comparison under way ends at its next slice
        const std::lock_guard waited(m_comparingAside->running);
    }
    m_observations.clear();
    PeopleRecord::shared().bornChanged = nullptr;
    ObjectManager::sharedManager().undoManager().removeAllActionsWithTarget(this);
    if (m_grid) {
        m_grid->suggestionMarks().setSource({});
        m_grid->suggestionMarks().setAnswered({});
    }
}

void FaceSuggestionController::attachToLibrary()
{
    ObjectManager &library = ObjectManager::sharedManager();
    m_library = &library;
    ++m_buildTicket; // a building for the library before is dropped
    ++m_attachments; // and so is a comparison
    m_comparing = m_compareAgain = false;
    m_observations.clear();
    m_journal = std::make_unique<LibraryChangeJournal>(library);
    m_suggestions = std::make_unique<LibraryFaceSuggestions>(library, FaceDescriptorStore::shared(),
                                                             PeopleRecord::shared());
    for (const QString &key :
         {ObjectManager::PhotosKey, ObjectManager::BoxesKey, ObjectManager::TagsKey, ObjectManager::TrashKey})
        m_observations.push_back(library.observe(key, [this](const platform::KeyValueChange &) { scheduleFollow(); }));
}

void FaceSuggestionController::followTheOpenLibrary()
{
    // A library that could not be read is dropped and another (its backup, a new one) opened in its place.
    if (!m_journal->attached() || m_library != &ObjectManager::sharedManager())
        attachToLibrary();
}

LibraryFaceSuggestions &FaceSuggestionController::suggestions()
{
    followTheOpenLibrary();
    return *m_suggestions;
}

std::vector<FaceSuggestionMarks::Offer> FaceSuggestionController::offersFor(double boxId) const
{
    std::vector<FaceSuggestionMarks::Offer> offers;
    const FaceSuggestions::Suggestion *suggestion = m_suggestions->suggestionFor(boxId);
    if (!suggestion)
        return offers;
    const ObjectManager &library = ObjectManager::sharedManager();
    for (const FaceMatcher::Match &match : suggestion->people)
        if (const auto tag = std::dynamic_pointer_cast<Tag>(library.tagForId(match.personId)))
            offers.push_back({match.personId, tag->name()});
    return offers;
}

void FaceSuggestionController::scheduleFollow()
{
    if (m_followQueued.exchange(true))
        return;
    platform::MainThread::performAsync([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (const auto living = alive.lock(); living && *living && m_followQueued.exchange(false))
            followLibrary();
    });
}

void FaceSuggestionController::reload()
{
    PeopleRecord::shared(); // the open library's record
    followTheOpenLibrary();
    m_journal->clear();
    auto snapshot = std::make_shared<LibraryFaceSuggestions::Snapshot>(m_suggestions->snapshot());
    const uint64_t ticket = ++m_buildTicket;
    if (snapshot->faces.size() <= MostFacesBuiltAtOnce) {
        m_suggestions->adopt(LibraryFaceSuggestions::build(*snapshot));
        redraw();
        return;
    }
    // Seconds for a large library: built aside while the old suggestions stay, then taken and caught up with what
    // changed meanwhile.
    std::thread([this, snapshot, ticket, alive = std::weak_ptr<bool>(m_alive)] {
        std::shared_ptr<FaceSuggestionIndex> index = LibraryFaceSuggestions::build(*snapshot);
        platform::MainThread::performAsync([this, index, ticket, alive] {
            const auto living = alive.lock();
            if (!living || !*living || ticket != m_buildTicket)
                return;
            m_suggestions->adopt(std::make_unique<FaceSuggestionIndex>(std::move(*index)));
            m_journal->clear();
            redraw();
            compareWithLibrary();
        });
    }).detach();
}

void FaceSuggestionController::reloadSoon()
{
    if (!m_reloadTimer.isActive())
        m_reloadTimer.start();
}

void FaceSuggestionController::followLibrary()
{
    m_followQueued = false;
    followTheOpenLibrary();
    if (m_journal->everything()) {
        m_journal->clear();
        compareWithLibrary();
        return;
    }
    const QList<BoxPtr> renamed = m_journal->renamedBoxes();
    m_journal->clear();
    if (renamed.isEmpty())
        return;
    const uint64_t before = m_suggestions->generation();
    m_suggestions->facesChanged(renamed);
    if (m_suggestions->generation() != before)
        redraw();
}

void FaceSuggestionController::compareWithLibrary()
{
    // Each face compared with what the suggestions hold: a rating or an import of photos without faces changes
    // nothing of them. When much changed, everything is built again.
    if (m_comparing) {
        m_compareAgain = true;
        return;
    }
    if (m_library->boxes().count() <= qsizetype(MostFacesBuiltAtOnce)) {
        followDifferences(m_suggestions->comparison(m_suggestions->readState())());
        return;
    }
    // A large library: its faces read on the main thread a slice at a time, compared on this thread, what differed
    // followed on the main thread. A change meanwhile asks for another comparison, made after this one.
    m_comparing = true;
    std::thread([this, attachment = m_attachments, alive = std::weak_ptr<bool>(m_alive), aside = m_comparingAside] {
        using platform::MainThread;
        // Main thread: whether this controller still follows the library this comparison is of.
        const auto current = [this, attachment, alive] {
            const auto living = alive.lock();
            return living && *living && attachment == m_attachments;
        };
        QList<BoxPtr> boxes;
        bool going = MainThread::performAndWait([&] {
            if (current())
                boxes = m_library->boxes().allObjects();
            return current();
        });
        std::vector<LibraryFaceSuggestions::FaceState> state;
        for (qsizetype from = 0; going && from < boxes.size(); from += BoxesReadAtOnce)
            going = MainThread::performAndWait([&] {
                if (current())
                    m_suggestions->readState(boxes, from, from + BoxesReadAtOnce, state);
                return current();
            });
        std::function<LibraryFaceSuggestions::Differences()> compare;
        // Let go on the main thread: a box removed meanwhile ends there, as it would have without this list.
        MainThread::performAndWait([&] {
            boxes.clear();
            if (going && current())
                compare = m_suggestions->comparison(std::move(state), aside->stop);
        });
        if (!compare)
            return;
        std::shared_ptr<LibraryFaceSuggestions::Differences> differences;
        {
            const std::lock_guard running(aside->running);
            if (*aside->stop)
                return;
            differences = std::make_shared<LibraryFaceSuggestions::Differences>(compare());
        }
        MainThread::performAsync([this, differences, current] {
            if (!current())
                return;
            m_comparing = false;
            followDifferences(*differences);
            if (std::exchange(m_compareAgain, false))
                compareWithLibrary();
        });
    }).detach();
}

void FaceSuggestionController::followDifferences(const LibraryFaceSuggestions::Differences &differences)
{
    const uint64_t before = m_suggestions->generation();
    switch (m_suggestions->follow(differences)) {
    case LibraryFaceSuggestions::Followed::TooMany:
        reload();
        return;
    case LibraryFaceSuggestions::Followed::Outdated:
        compareWithLibrary();
        return;
    case LibraryFaceSuggestions::Followed::Yes:
        if (m_suggestions->generation() != before)
            redraw();
    }
}

void FaceSuggestionController::redraw()
{
    if (m_grid)
        m_grid->setNeedsDisplay(true);
}

void FaceSuggestionController::answer(const QList<double> &boxIds, FaceSuggestionMarks::Answer answer,
                                      std::optional<double> personId)
{
    // What the library changed since is followed first: the answer is for the marks as drawn.
    followTheOpenLibrary();
    if (m_followQueued)
        followLibrary();
    if (answer == FaceSuggestionMarks::Answer::Confirm)
        confirm(boxIds, personId);
    else
        reject(boxIds, personId);
}

void FaceSuggestionController::confirm(const QList<double> &boxIds, std::optional<double> personId)
{
    ObjectManager &library = ObjectManager::sharedManager();
    std::map<double, ObjectManager::BoxList> byPerson;
    for (double boxId : boxIds) {
        const FaceSuggestions::Suggestion *suggestion = m_suggestions->suggestionFor(boxId);
        if (!suggestion)
            continue;
        std::optional<double> person;
        if (personId) {
            for (const FaceMatcher::Match &match : suggestion->people)
                if (match.personId == *personId)
                    person = *personId;
        } else if (!suggestion->isQuestionBetweenTwo()) {
            person = suggestion->people.front().personId;
        }
        const auto box = std::dynamic_pointer_cast<Box>(library.objectForId(boxId));
        if (person && box && !box->isTagged())
            byPerson[*person].append(box);
    }
    if (byPerson.empty())
        return;
    qsizetype named = 0;
    QString name;
    platform::UndoManager &undo = library.undoManager();
    undo.beginUndoGrouping();
    for (const auto &[person, boxes] : byPerson)
        if (const auto tag = std::dynamic_pointer_cast<Tag>(library.tagForId(person))) {
            library.addBoxesToTag(boxes, tag);
            named += boxes.size();
            name = tag->name();
        }
    undo.endUndoGrouping();
    if (named == 0)
        return;
    // At once rather than on the change notice: the next faces' marks are drawn with the naming.
    followLibrary();
    const QString text = byPerson.size() == 1 ? tr("Named %n faces %1; you can undo this if you'd like.", int(named))
                                                    .arg(name)
                                              : tr("Named %n faces; you can undo this if you'd like.", int(named));
    m_commands.showAlertWithType(AlertType::SuggestionsUndo, {{AlertKey::Message, text}});
}

void FaceSuggestionController::reject(const QList<double> &boxIds, std::optional<double> personId)
{
    std::vector<std::pair<double, double>> pairs;
    for (double boxId : boxIds) {
        const FaceSuggestions::Suggestion *suggestion = m_suggestions->suggestionFor(boxId);
        if (!suggestion)
            continue;
        for (const FaceMatcher::Match &match : suggestion->people)
            if (!personId || match.personId == *personId)
                pairs.emplace_back(boxId, match.personId);
    }
    if (pairs.empty())
        return;
    setRejected(pairs, true);
    const QString text = tr("Rejected %n suggestions; you can undo this if you'd like.", int(pairs.size()));
    m_commands.showAlertWithType(AlertType::SuggestionsUndo, {{AlertKey::Message, text}});
}

void FaceSuggestionController::setRejected(const std::vector<std::pair<double, double>> &pairs, bool rejected)
{
    QString error;
    bool written = true;
    for (const auto &[face, person] : pairs)
        written = m_suggestions->setRejected(face, person, rejected, &error) && written;
    if (!written)
        qWarning("Corvane: %s could not be written: %s", PeopleRecord::FileName, qPrintable(error));
    ObjectManager::sharedManager().undoManager().registerUndo(
        this, [this, pairs, rejected] { setRejected(pairs, !rejected); });
    redraw();
}
