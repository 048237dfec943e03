// The search field, the visual-search tray and the photo grid's sort order: what the user typed or put in
// the tray becomes the photo and tag filters, and the sort settings the photo grid's order.
#include "AppController.h"

#include "MainGrids.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"

#include <Button.h>
#include <FieldEditor.h>
#include <GenericTagDelegate.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXSlider.h>
#include <MUPhotoView.h>
#include <SlideshowManager.h>
#include <TextField.h>
#include <UserDefaults.h>

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace {

// Read afresh each time a filter is built. The code tells apart "All", "Photos" and "Tags"; under
// another value typed text with no scope of its own leaves both filters as they were.
const QString SearchTypeKey = QStringLiteral("KXCurrentSearchType");
const QString VisualSearchOperatorKey = QStringLiteral("KXCurrentVisualSearchOperator");
const QString TagGroupFilterKey = QStringLiteral("KXCurrentTagGroupFilter");
const QString PhotoSortKey = QStringLiteral("KXCurrentPhotoSort");
const QString PhotoSortOrderKey = QStringLiteral("KXCurrentPhotoSortOrder");
const QString PhotoSizeKey = QStringLiteral("KXCurrentPhotoSize");
const QString FaceSizeKey = QStringLiteral("KXCurrentFaceSize");

// The zoom sliders' ranges of picture sizes, in points.
constexpr double MinPhotoSize = 60.0, MaxPhotoSize = 320.0;
constexpr double MinFaceSize = 60.0, MaxFaceSize = 240.0;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

bool searchTypeIs(std::initializer_list<const char *> types)
{
    const QString type = defaults().stringForKey(SearchTypeKey);
    for (const char *t : types)
        if (type == QLatin1String(t))
            return true;
    return false;
}

// The search field searches as the user types.
class SearchFieldDelegate : public platform::TextFieldDelegate
{
public:
    explicit SearchFieldDelegate(AppController *controller)
        : m_controller(controller)
    { }

    void controlTextDidChange(platform::TextField *field) override
    {
        // During an edit the text being typed is taken from the editor; the field's own value
        // serves when there is no editor.
        platform::FieldEditor *editor = field->currentEditor();
        m_controller->setSearchString(editor ? editor->string() : field->stringValue());
    }

private:
    // A plain pointer is enough: the controller owns this delegate through m_searchFieldDelegate.
    AppController *m_controller;
};

// Ties a slider, a stored size and a grid together through the stored value alone: moving the
// slider only writes the key, and the key's observer sets both slider and cells. A size written
// from elsewhere takes the same path. Without a slider or grids nothing is wired.
void wireZoomSlider(KXSlider *slider, MainGrids *grids, MainGrids::Grid grid, const QString &key, double minimum,
                    double maximum, std::vector<platform::ObserverToken> &observations)
{
    if (!slider || !grids)
        return;
    slider->setMinValue(minimum);
    slider->setMaxValue(maximum);
    slider->setContinuous(true);
    // The slider and the grids are captured as plain pointers, so both have to live as long as the
    // observation that holds this function.
    const auto apply = [slider, grids, grid, key, minimum, maximum] {
        const double stored = defaults().doubleForKey(key);
        // The stored size may lie outside the range: for photos 500 becomes 320 and 20 becomes 60.
        // Zero or less counts as no size and gives the minimum.
        const double size = std::clamp(stored > 0 ? stored : minimum, minimum, maximum);
        slider->setDoubleValue(size);
        grids->setCellSize(grid, size);
    };
    slider->setAction([key](platform::Control *sender) { defaults().setDouble(sender->doubleValue(), key); });
    observations.push_back(defaults().observe(key, [apply](const platform::KeyValueChange &) { apply(); }));
    // The observer answers changes, so the size already stored is applied once by hand.
    apply();
}

} // namespace

// Needs the window. The grids should exist by now too: without them the tray's signal and both
// zoom sliders stay unconnected.
void AppController::wireSearch()
{
    m_searchFieldDelegate = std::make_unique<SearchFieldDelegate>(this);
    m_window->searchField()->setDelegate(m_searchFieldDelegate.get());
    m_window->searchField()->setPlaceholderString(tr("Search"));
    m_window->searchField()->setAction([this](platform::Control *sender) { setSearchString(sender->stringValue()); });
    // The people in the visual-search tray drive the search, and whatever else changes them shows in the tray.
    // Clear is there to empty the tray: it takes clicks only while the tray holds someone.
    m_window->finderClearButton()->setEnabled(!visualSearchTags().isEmpty());
    if (GenericTagDelegate *trayTags = m_grids ? m_grids->visualSearchTags() : nullptr)
        connect(trayTags, &GenericTagDelegate::tagsChanged, this, [this] {
            filterPhotos();
            // An emptied tray ends the search that the breadcrumb bar names, a first tag starts one.
            m_grids->searchStringChanged();
            m_window->finderClearButton()->setEnabled(!visualSearchTags().isEmpty());
        });
    for (const QString &key : {PhotoSortKey, PhotoSortOrderKey})
        m_observations.push_back(defaults().observe(key, [this](const platform::KeyValueChange &) { sortPhotos(); }));
    // The tray's buttons: all or any of its people (the stored choice, shown by the button's state), and
    // emptying it.
    platform::Button *andOr = m_window->finderAndOrButton();
    andOr->setState(defaults().boolForKey(VisualSearchOperatorKey) ? 1 : 0);
    // The click only stores the choice; the observer below then sets the button's state and
    // filters again, whoever wrote the value.
    andOr->setAction([](platform::Control *sender) {
        defaults().setBool(static_cast<platform::Button *>(sender)->state() != 0, VisualSearchOperatorKey);
    });
    // visualSearchTray() takes the grids for granted. Without them visualSearchTags() is empty,
    // which keeps this button disabled.
    m_window->finderClearButton()->setAction([this](platform::Control *) { visualSearchTray().clearTags(); });
    m_observations.push_back(
        defaults().observe(VisualSearchOperatorKey, [this, andOr](const platform::KeyValueChange &) {
            andOr->setState(defaults().boolForKey(VisualSearchOperatorKey) ? 1 : 0);
            filterPhotos();
        }));
    m_observations.push_back(
        defaults().observe(TagGroupFilterKey, [this](const platform::KeyValueChange &) { filterTags(); }));
    wireZoomSlider(m_window->photoSlider(), m_grids.get(), MainGrids::Grid::Photos, PhotoSizeKey, MinPhotoSize,
                   MaxPhotoSize, m_observations);
    wireZoomSlider(m_window->faceSlider(), m_grids.get(), MainGrids::Grid::Faces, FaceSizeKey, MinFaceSize, MaxFaceSize,
                   m_observations);
}

// Splits the typed text into the text proper and a scope, then rebuilds the filters that the scope
// covers and drops the other one. A scope found in the text itself goes before the stored search
// type.
void AppController::setSearchString(const QString &text)
{
    // The photo and tag filters each refresh the status line: one keystroke writes it once, at the end.
    ++m_statusTextHeld;
    // Runs on leaving the method, after both filters. Under "All", filterPhotos() and filterTags()
    // each ask for the status line while the count is 1 and merely set m_statusTextDue; the count
    // then falls to 0 and the line is written once. A count rather than a flag lets holds nest,
    // with the outermost one writing.
    const auto release = qScopeGuard([this] {
        if (--m_statusTextHeld == 0 && std::exchange(m_statusTextDue, false))
            updateStatusText();
    });
    const SearchSort::SearchText search = SearchSort::searchTextForTyped(text);
    m_searchString = search.text;
    const auto photosOnly = [this] {
        // True makes the text count even if the stored type is "Tags", since the scope may have
        // come from the text.
        filterPhotos(true);
        m_tagFilter.reset();
        if (m_grids)
            m_grids->reloadTags();
        updateStatusText();
    };
    const auto tagsOnly = [this] {
        filterTags(true);
        // No photo filter at all, so the people in the tray do not narrow the photos here either.
        applyPhotoFilter(std::nullopt);
    };
    switch (search.scope) {
    case SearchSort::Scope::PhotosOnly:
        photosOnly();
        break;
    case SearchSort::Scope::TagsOnly:
        tagsOnly();
        break;
    case SearchSort::Scope::BySearchType:
        if (searchTypeIs({"All"})) {
            filterPhotos(true);
            filterTags(true);
        } else if (searchTypeIs({"Photos"})) {
            photosOnly();
        } else if (searchTypeIs({"Tags"})) {
            tagsOnly();
        }
        break;
    }
    if (m_window && m_grids)
        m_grids->searchStringChanged();
}

// Builds the photo filter from the tray's people and the typed text. Callers that react to the
// tray or the and/or choice leave searchTextChanged false; the text then counts only if the stored
// search type covers photos.
void AppController::filterPhotos(bool searchTextChanged)
{
    const bool textCounts = searchTextChanged || searchTypeIs({"Photos", "All"});
    const QList<TagPtr> people = visualSearchTags();
    applyPhotoFilter(
        SearchSort::photoFilter(people, defaults().boolForKey(VisualSearchOperatorKey), m_searchString, textCounts));
    SlideshowManager::sharedManager().searchPerformed(people);
}

// Every change of the photo filter goes through here, since the bookmark depends on seeing the old
// and the new filter together. From none to A takes the bookmark and scrolls to the top; from A to
// B scrolls but keeps that bookmark; from B to none returns to it.
void AppController::applyPhotoFilter(std::optional<SearchCondition> filter)
{
    MainGrids *grids = m_window ? m_grids.get() : nullptr;
    const bool hadFilter = m_photoFilter.has_value();
    // Starting a search remembers where the user was; clearing it goes back there.
    if (grids && !hadFilter && filter)
        grids->takeBookmark(MainGrids::Grid::Photos);
    // From here on only m_photoFilter may be asked: a moved-from optional still reports a value.
    m_photoFilter = std::move(filter);
    // While reloads are held the new filter is stored all the same, and whoever holds them has to
    // reload afterwards.
    if (m_grids && !m_gridReloadsHeld)
        m_grids->reloadPhotos();
    // Only after the reload does the grid list the bookmarked photo for certain, as the search may
    // have hidden it.
    if (grids && hadFilter && !m_photoFilter)
        grids->returnToBookmark(MainGrids::Grid::Photos);
    else if (grids && m_viewSwitch->isPhotoGrid())
        grids->scrollToTop(MainGrids::Grid::Photos);
    updateStatusText();
}

// The counterpart of filterPhotos() for tags. The stored tag group narrows them as well, so its
// observer calls this with searchTextChanged false.
void AppController::filterTags(bool searchTextChanged)
{
    const bool textCounts = searchTextChanged || searchTypeIs({"Tags", "All"});
    m_tagFilter = SearchSort::tagFilter(m_searchString, textCounts, defaults().stringForKey(TagGroupFilterKey));
    if (m_grids && !m_gridReloadsHeld)
        m_grids->reloadTags();
    updateStatusText();
}

std::vector<platform::SortDescriptor> AppController::chosenPhotoSort() const
{
    return SearchSort::sortDescriptors(defaults().stringForKey(PhotoSortKey),
                                       defaults().stringForKey(PhotoSortOrderKey));
}

void AppController::sortPhotos()
{
    m_photoSort = chosenPhotoSort();
    if (m_grids && !m_gridReloadsHeld)
        m_grids->reloadPhotos();
}

// Leaves the stored sort settings alone, so the next sortPhotos() brings the user's own order
// back.
void AppController::sortPhotosByObjectId()
{
    m_photoSort = SearchSort::objectIdSortDescriptors();
    if (m_grids)
        m_grids->reloadPhotos();
}

// Only for callers that know the grids and their tray exist; visualSearchTags() is the one that
// copes without them.
GenericTagDelegate &AppController::visualSearchTray() const
{
    return *m_grids->visualSearchTags();
}

QList<TagPtr> AppController::visualSearchTags() const
{
    GenericTagDelegate *tray = m_grids ? m_grids->visualSearchTags() : nullptr;
    return tray ? tray->tags() : QList<TagPtr>();
}

// Asks for the input, not for m_photoFilter: text that filters only tags is a search too.
bool AppController::isSearching() const
{
    return !m_searchString.isEmpty() || !visualSearchTags().isEmpty();
}

void AppController::clearSearch()
{
    if (m_window) {
        m_window->searchField()->abortEditing();
        m_window->searchField()->setStringValue(QString());
    }
    if (m_grids && m_grids->visualSearchTags())
        m_grids->visualSearchTags()->clearTags();
    // The text goes last: a tagsChanged signal from emptying the tray filters with the old
    // m_searchString, and this call then filters again without it.
    setSearchString(QString());
}
