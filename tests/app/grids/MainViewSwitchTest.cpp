// The view switch on its own: which tab, stored views, buttons and status line each command leaves, from the
// view in front, on a window that records what it is asked to do.
#include <MainViewSwitch.h>

#include <UserDefaults.h>

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using View = MainViewSwitch::View;
using Buttons = MainViewSwitch::Buttons;

// The trash is expected under CurrentKey alone, so the other two keys still hold the last photo
// view and the last tagger view while it is open.
const QString CurrentKey = QStringLiteral("KXCurrentActiveView");
const QString PhotoKey = QStringLiteral("KXCurrentActivePhotoView");
const QString TaggerKey = QStringLiteral("KXCurrentActiveTaggerView");

struct RecordingWindow : MainViewSwitch::Window
{
    std::optional<View> tab;
    // Empty means showButtons() was not called, which differs from a call that hides the sliders.
    std::optional<Buttons> buttons;
    int statusLines = 0;
    QStringList steps;
    // Not owned, and selectTab() dereferences it, so it must be set before a command can change
    // the tab.
    const platform::UserDefaults *defaults = nullptr;

    std::optional<View> shownTab() const override { return tab; }
    void reloadGrids() override { steps << QStringLiteral("reload"); }
    // Drops both arguments, so the step tells that the call was made, not which view or flag it
    // carried. That is why it is also recorded when the entered view already shows.
    void clearSelection(View, bool) override { steps << QStringLiteral("selection"); }
    // Records the stored name at the moment of the call, which makes the order of the two writes
    // visible. Entering the face grid over a stored "Photo Grid" gives "tab after Box Grid"; a
    // store made after the tab change would give "tab after Photo Grid".
    void selectTab(View view) override
    {
        tab = view;
        // The stored view is written before the tab follows it.
        steps << QStringLiteral("tab after ") + defaults->stringForKey(CurrentKey);
    }
    void placeBreadCrumb() override { steps << QStringLiteral("bar"); }
    void makeFirstResponder(View) override { steps << QStringLiteral("responder"); }
    void followView(View) override { steps << QStringLiteral("follow"); }
    void showButtons(const Buttons &shown) override
    {
        buttons = shown;
        steps << QStringLiteral("buttons");
    }
    void preloadThumbnails(View) override { steps << QStringLiteral("preload"); }
    void updateStatusLine() override
    {
        ++statusLines;
        steps << QStringLiteral("status");
    }
    void showGuideFor(View) override { steps << QStringLiteral("guide"); }
};

class MainViewSwitchTest : public ::testing::Test
{
protected:
    MainViewSwitchTest()
        : defaults(dir.filePath(QStringLiteral("defaults.plist")))
        , views(window, defaults)
    {
        window.defaults = &defaults;
    }
    QString stored(const QString &key) const { return defaults.stringForKey(key); }
    // The view in front as the window shows it and the defaults keep it.
    void showing(std::optional<View> tab, const char *current, const char *photo = "", const char *tagger = "")
    {
        // Sets the tab directly instead of through the switch, so neither the stored views nor the
        // buttons change as a side effect.
        window.tab = tab;
        // An empty name is skipped, not stored, and does not remove what an earlier call left
        // under that key. A caller that needs the key absent has to remove it first.
        for (const auto &[key, name] : {std::pair {CurrentKey, current}, {PhotoKey, photo}, {TaggerKey, tagger}})
            if (*name)
                defaults.setObject(QString::fromLatin1(name), key);
        // Only the steps are cleared here; buttons and statusLines keep their values until the
        // caller resets them.
        window.steps.clear();
    }

    // Members are built in this order and destroyed in reverse: defaults needs the path from dir,
    // and views is constructed on window and defaults, so it has to come last.
    QTemporaryDir dir;
    platform::UserDefaults defaults;
    RecordingWindow window;
    MainViewSwitch views;
};

// Both grids share the first flag; the second is set for photos only and the third for faces only.
constexpr Buttons PhotoSliders {true, true, false}, FaceSliders {true, false, true}, NoSliders {};

TEST_F(MainViewSwitchTest, EachCommandLeavesTheTabStoredViewsButtonsAndStatusLine)
{
    struct Row
    {
        const char *label;
        std::optional<View> tab; // the view in front before the command
        const char *current, *photo, *tagger; // stored before ("" for none)
        // Takes the switch so that a row can issue several commands in a row; toggling the trash
        // twice, for example, must count two status line updates.
        std::function<void(MainViewSwitch &)> command;
        View shownTab;
        const char *storedCurrent, *storedPhoto, *storedTagger;
        std::optional<Buttons> buttons; // none: left as they were
        int statusLines;
    };
    // Some rows pin down asymmetries. Passing a single view to restore() ends in its grid, so "Box
    // Single" becomes "Box Grid". Toggling to the faces reopens the stored tagger view, even a
    // single one, while toggling to the photos opens the grid although "Photo Single" is stored. A
    // trash opened from the tagger returns there, but one opened from the loading tab has no view
    // to return to and falls back to the photo grid.
    const Row rows[] = {
        {"photo grid after loading", View::Loading, "Photo Grid", "", "", [](auto &s) { s.enter(View::PhotoGrid); },
         View::PhotoGrid, "Photo Grid", "Photo Grid", "", PhotoSliders, 1},
        {"face grid from the photos", View::PhotoGrid, "Photo Grid", "Photo Grid", "",
         [](auto &s) { s.enter(View::FaceGrid); }, View::FaceGrid, "Box Grid", "Photo Grid", "Box Grid", FaceSliders,
         1},
        {"the shown grid again", View::PhotoGrid, "Photo Grid", "Photo Grid", "",
         [](auto &s) { s.enter(View::PhotoGrid); }, View::PhotoGrid, "Photo Grid", "Photo Grid", "", PhotoSliders, 1},
        {"tagger", View::FaceGrid, "Box Grid", "Photo Grid", "Box Grid", [](auto &s) { s.enter(View::FaceSingle); },
         View::FaceSingle, "Box Single", "Photo Grid", "Box Single", NoSliders, 1},
        {"trash from the tagger", View::FaceSingle, "Box Single", "Photo Grid", "Box Single",
         [](auto &s) { s.toggleTrash(); }, View::Trash, "Trash", "Photo Grid", "Box Single", NoSliders, 1},
        {"to the trash and back", View::FaceSingle, "Box Single", "Photo Grid", "Box Single",
         [](auto &s) { s.toggleTrash(), s.toggleTrash(); }, View::FaceSingle, "Box Single", "Photo Grid", "Box Single",
         NoSliders, 2},
        {"stored trash at start-up opens it", View::Loading, "Trash", "", "", [](auto &s) { s.toggleTrash(); },
         View::Trash, "Trash", "", "", NoSliders, 1},
        {"and leaves it for the photo grid", View::Loading, "Trash", "", "",
         [](auto &s) { s.toggleTrash(), s.toggleTrash(); }, View::PhotoGrid, "Photo Grid", "Photo Grid", "",
         PhotoSliders, 2},
        {"back from the tagger to the faces", View::FaceSingle, "Box Single", "", "Box Single",
         [](auto &s) { s.restore(View::FaceSingle); }, View::FaceGrid, "Box Grid", "", "Box Grid", FaceSliders, 1},
        {"back from the single photo to the photos", View::PhotoSingle, "Photo Single", "Photo Single", "",
         [](auto &s) { s.restore(View::PhotoSingle); }, View::PhotoGrid, "Photo Grid", "Photo Grid", "", PhotoSliders,
         1},
        {"restored with nothing stored", View::Loading, "", "", "", [](auto &s) { s.restore(); }, View::PhotoGrid,
         "Photo Grid", "Photo Grid", "", PhotoSliders, 1},
        {"restored trash stays", View::Loading, "Trash", "", "", [](auto &s) { s.restore(); }, View::Trash, "Trash", "",
         "", NoSliders, 1},
        {"faces open on their last view", View::PhotoSingle, "Photo Single", "Photo Single", "Box Single",
         [](auto &s) { s.toggleTaggingMode(); }, View::FaceSingle, "Box Single", "Photo Single", "Box Single",
         NoSliders, 1},
        {"faces without a last view", View::PhotoGrid, "Photo Grid", "Photo Grid", "",
         [](auto &s) { s.toggleTaggingMode(); }, View::FaceGrid, "Box Grid", "Photo Grid", "Box Grid", FaceSliders, 1},
        {"photos from the tagger open on their grid", View::FaceSingle, "Box Single", "Photo Single", "Box Single",
         [](auto &s) { s.toggleTaggingMode(); }, View::PhotoGrid, "Photo Grid", "Photo Grid", "Box Single",
         PhotoSliders, 1},
        {"loading covers the stored view", View::FaceGrid, "Box Grid", "", "Box Grid",
         [](auto &s) { s.enter(View::Loading); }, View::Loading, "Box Grid", "", "Box Grid", std::nullopt, 0},
        {"setup hides the sliders", View::Loading, "", "", "", [](auto &s) { s.enter(View::Setup); }, View::Setup, "",
         "", "", NoSliders, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Needed because showing() skips empty names. The second row leaves "Box Grid" under
        // TaggerKey, and the third expects nothing there.
        for (const QString &key : {CurrentKey, PhotoKey, TaggerKey})
            defaults.removeObjectForKey(key);
        // Without this the loading row, which expects no buttons, would still see the PhotoSliders
        // left by the row before it.
        window.buttons.reset();
        window.statusLines = 0;
        // Built before showing() sets up the row, so the commands have to read the tab and the
        // defaults when they run, not at construction. The fixture's own switch stays idle in this
        // test.
        MainViewSwitch fresh(window, defaults); // the trash's return view starts anew
        showing(row.tab, row.current, row.photo, row.tagger);
        row.command(fresh);
        EXPECT_EQ(window.tab, row.shownTab);
        // A key with nothing stored matches the "" of a row, since QString compares null and empty
        // strings as equal.
        EXPECT_EQ(stored(CurrentKey), QString::fromLatin1(row.storedCurrent));
        EXPECT_EQ(stored(PhotoKey), QString::fromLatin1(row.storedPhoto));
        EXPECT_EQ(stored(TaggerKey), QString::fromLatin1(row.storedTagger));
        EXPECT_EQ(window.buttons, row.buttons);
        EXPECT_EQ(window.statusLines, row.statusLines);
        // Follows the tab, not the stored name: in the loading row this is Loading while
        // CurrentKey still says "Box Grid".
        EXPECT_EQ(fresh.currentView(), row.shownTab);
    }
}

// Entering runs its steps in one order; a view whose tab already shows keeps its selection, bar and first
// responder, and the loading tab stores nothing and leaves the buttons and the status line alone.
TEST_F(MainViewSwitchTest, EnteringRunsItsStepsInOneOrder)
{
    int changes = 0;
    // With no context object the lambda runs directly inside the emitting call, so the count is
    // complete when enter() returns. It refers to a local while the connection lasts as long as
    // views, so no command may run on views after this body ends.
    QObject::connect(&views, &MainViewSwitch::changed, [&changes] { ++changes; });
    const struct
    {
        const char *label;
        std::optional<View> tab;
        View entered;
        // The whole list is compared, so a missing, extra or reordered step fails. The trash
        // expects no follow, preload or guide step, and the shown single view no tab, bar or
        // responder step.
        QStringList steps;
        int changes;
    } rows[] = {
        {"a grid",
         View::Loading,
         View::FaceGrid,
         {"selection", "tab after Box Grid", "bar", "responder", "follow", "buttons", "preload", "status", "guide"},
         1},
        {"the trash",
         View::PhotoGrid,
         View::Trash,
         {"selection", "tab after Trash", "bar", "responder", "buttons", "status"},
         1},
        {"the shown single view", View::PhotoSingle, View::PhotoSingle, {"selection", "buttons", "status", "guide"}, 1},
        {"the loading tab",
         View::PhotoGrid,
         View::Loading,
         {"selection", "tab after Photo Grid", "bar", "responder"},
         0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // Each row starts from the same stored name, whatever its tab, so the tab step shows
        // whether entering wrote a new one. "tab after Photo Grid" in the loading row proves that
        // it did not.
        showing(row.tab, "Photo Grid");
        changes = 0;
        views.enter(row.entered);
        EXPECT_EQ(window.steps, row.steps);
        EXPECT_EQ(changes, row.changes);
    }
}

// Only the view in front answers yes; the loading and setup tabs cover the stored view.
TEST_F(MainViewSwitchTest, QuestionsAnswerTheViewInFront)
{
    const struct
    {
        std::optional<View> tab;
        const char *current;
        // At most one of these is true in a row; the loading, setup and no-tab rows expect none.
        bool photoGrid, faceGrid, photoSingle, faceSingle, trash;
    } rows[] = {
        {View::PhotoGrid, "Photo Grid", true, false, false, false, false},
        {View::FaceGrid, "Box Grid", false, true, false, false, false},
        {View::PhotoSingle, "Photo Single", false, false, true, false, false},
        {View::FaceSingle, "Box Single", false, false, false, true, false},
        {View::Trash, "Trash", false, false, false, false, true},
        {View::Loading, "Photo Grid", false, false, false, false, false},
        {View::Setup, "Box Single", false, false, false, false, false},
        {std::nullopt, "Unknown", false, false, false, false, false},
    };
    for (const auto &row : rows) {
        // "Photo Grid" and "Box Single" each label two rows, once with their own tab in front and
        // once covered by the loading or setup tab.
        SCOPED_TRACE(row.current);
        // The last row passes no tab and a name that belongs to no view, and each question must
        // still answer no.
        showing(row.tab, row.current);
        EXPECT_EQ(views.isPhotoGrid(), row.photoGrid);
        EXPECT_EQ(views.isFaceGrid(), row.faceGrid);
        EXPECT_EQ(views.isPhotoSingle(), row.photoSingle);
        EXPECT_EQ(views.isFaceSingle(), row.faceSingle);
        // Derived from the two single flags, so it needs no column of its own. With setup over a
        // stored "Box Single" both are false, and the stored name must not turn the answer into
        // yes.
        EXPECT_EQ(views.isAnySingle(), row.photoSingle || row.faceSingle);
        EXPECT_EQ(views.isTrash(), row.trash);
    }
}

} // namespace
