#pragma once

#include <FaceSuggestionMarks.h>
#include <LibraryFaceSuggestions.h>
#include <ObserverToken.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class BoxView;
class GridCommands;
class LibraryChangeJournal;
class ObjectManager;

// Offers named people on the face grid's unnamed faces, without a command: after a face is named, and when the
// library opens or its faces are described, the suggestions follow and the grid draws them (FaceSuggestionMarks).
// A confirmation names the faces as naming by hand does, a rejection is kept in the library's record of people
// (PeopleRecord): each is one step of Edit > Undo, and the alert bar offers the undo.
class FaceSuggestionController
{
public:
    FaceSuggestionController(BoxView *grid, GridCommands &commands);
    ~FaceSuggestionController();

    // The suggestions for the library as it is now; the grid's controller and the benchmarks ask them.
    LibraryFaceSuggestions &suggestions();
    // Everything again from the library and the descriptors (faces were described).
    void reload();
    // The same a little later, once for many calls (faces are described in batches).
    void reloadSoon();
    // Follows what the library changed since the last time (the names of a few faces, or everything).
    void followLibrary();

    // What the grid's marks, keys and menu answer. A face's own offer: the person offered alone on it (a question
    // between two is confirmed only by a click on one of them); a rejection without a person rejects everyone
    // offered on the face.
    void answer(const QList<double> &boxIds, FaceSuggestionMarks::Answer answer, std::optional<double> personId);
    void confirm(const QList<double> &boxIds, std::optional<double> personId);
    void reject(const QList<double> &boxIds, std::optional<double> personId);

private:
    void attachToLibrary();
    void followTheOpenLibrary();
    void scheduleFollow();
    // Every face compared with the suggestions, on another thread for a large library; what differs followed.
    void compareWithLibrary();
    void followDifferences(const LibraryFaceSuggestions::Differences &differences);
    void redraw();
    // Records the rejections (or takes them back) as one undoable step.
    void setRejected(const std::vector<std::pair<double, double>> &pairs, bool rejected);
    std::vector<FaceSuggestionMarks::Offer> offersFor(double boxId) const;

    QPointer<BoxView> m_grid;
    GridCommands &m_commands;
    const ObjectManager *m_library = nullptr; // the library the suggestions and the journal follow
    std::unique_ptr<LibraryFaceSuggestions> m_suggestions;
    std::unique_ptr<LibraryChangeJournal> m_journal;
    std::vector<platform::ObserverToken> m_observations;
    std::atomic<bool> m_followQueued {false};
    QTimer m_reloadTimer;
    uint64_t m_buildTicket = 0; // the newest building of the suggestions; older ones are dropped
    uint64_t m_attachments = 0; // grows with each library followed; a comparison of one before is dropped
    bool m_comparing = false; // a comparison runs on another thread
    bool m_compareAgain = false; // the library changed again meanwhile
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // A comparison on another thread reads the descriptor store: the controller ends only once none does.
    struct Comparing
    {
        std::mutex running;
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    };
    std::shared_ptr<Comparing> m_comparingAside = std::make_shared<Comparing>();
};
