// The share tray's buttons and quick-add menu, the autosharing indicator, and what the program does when a
// slideshow is chosen, stopped or saved as a movie.
#include "AppController.h"

#include "ContactTokenFieldDelegate.h"
#include "MainGrids.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "MenuCommands.h"
#include "MovieRequest.h"
#include "ShareTray.h"
#include "ShellGridsHost.h"

#include <Box.h>
#include <FullScreenNotifications.h>
#include <GenericTagDelegate.h>
#include <KXButton.h>
#include <KXScrollView.h>
#include <LibrarySlideshowRecords.h>
#include <MUPhotoView.h>
#include <NotificationCenter.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <QuickTimeHelper.h>
#include <Slideshow.h>
#include <SlideshowController.h>
#include <Tag.h>
#include <TextField.h>
#include <UserDefaults.h>
#include <Utilities.h>

namespace {

using FullScreenNotifications::DefaultSlideshowKey;
const QString SlideshowSelected = QStringLiteral("KXFSSlideshowSelectedNotification");

// Keeps the order of first appearance. The comparison minds case, so two spellings that differ
// only in capitals both stay.
void appendOnce(QStringList &list, const QString &address)
{
    if (!address.isEmpty() && Utilities::validEmail(address) && !list.contains(address))
        list.append(address);
}

// Null tags and tags without a person drop out; the order stays.
QList<TagPtr> persons(const QList<TagPtr> &tags)
{
    QList<TagPtr> result;
    for (const TagPtr &tag : tags)
        if (tag && tag->person())
            result.append(tag);
    return result;
}

// Used by exportMovieOfGrid() when no m_movieExport is set. What playable() returns is
// dereferenced at once, so slideshowIndex must be one it has an answer for.
void exportWithMovieRenderer(const QString &path, int slideshowIndex, const QStringList &pictures)
{
    const LibrarySlideshowRecords records;
    QuickTimeHelper::sharedManager().encodeSlideshowToFile(path, *SlideshowRecords::playable(&records, slideshowIndex),
                                                           pictures);
}

} // namespace

// The people's addresses come first, then the typed ones, trimmed. If the people have A and B and
// the tokens are " B " and C, the result is A, B, C. Invalid entries are left out silently, so a
// caller who wants to report them asks invalidAddresses() first.
QStringList AppController::shareAddresses(const QList<TagPtr> &people, const QStringList &tokens)
{
    QStringList addresses;
    for (const TagPtr &tag : people)
        if (tag)
            for (const QString &address : tag->emails())
                appendOnce(addresses, address);
    for (const QString &token : tokens)
        appendOnce(addresses, token.trimmed());
    return addresses;
}

// Blank tokens are not mistakes and are passed over; a repeated mistake is named once, in its
// trimmed form.
QStringList AppController::invalidAddresses(const QStringList &tokens)
{
    QStringList invalid;
    for (const QString &token : tokens) {
        const QString entry = token.trimmed();
        if (!entry.isEmpty() && !Utilities::validEmail(entry) && !invalid.contains(entry))
            invalid.append(entry);
    }
    return invalid;
}

void AppController::closeShareTray()
{
    if (m_closeShareTray)
        m_closeShareTray();
}

// Returns the message to show, or an empty string when there is nothing to say. Tags 0 and 1 close
// the tray without sharing, 2 shares, and others do nothing. With a message the tray stays open,
// so that the entries can be mended.
QString AppController::shareCloseButtons(int buttonTag, bool enabled, const QStringList &typedAddresses)
{
    const QList<PhotoPtr> photos = selectedExistingPhotos();
    // Without a photo whose picture exists there is nothing to share, so whichever button it was
    // closes the tray.
    if (photos.isEmpty() || buttonTag == 0 || buttonTag == 1) {
        closeShareTray();
        return {};
    }
    if (buttonTag != 2 || !enabled)
        return {};
    // A mistyped address is not dropped without a word: nothing goes out until the user has mended it.
    const QStringList invalid = invalidAddresses(typedAddresses);
    if (!invalid.isEmpty()) {
        constexpr int Named = 3;
        QString names = invalid.mid(0, Named).join(QStringLiteral(", "));
        // At most three entries are named. With five, names holds the first three, tr() puts 2 in
        // place of %n, and arg() then sets the names before "and 2 more".
        if (invalid.size() > Named)
            names = tr("%1 and %n more", nullptr, int(invalid.size() - Named)).arg(names);
        return tr("Not shared, as these are not e-mail addresses: %1. Mend them, then press Share again.").arg(names);
    }
    // People and typed entries are gathered before the tray closes; without a tray view the typed
    // ones stand alone.
    const QStringList addresses
        = shareAddresses(m_shareTrayView ? shareTray().tags() : QList<TagPtr>(), typedAddresses);
    if (addresses.isEmpty())
        return tr("Not shared: nobody here has an e-mail address. Add people who have one, or type an address.");
    m_services.sharing->manualSharePhotos(photos, addresses);
    closeShareTray();
    return {};
}

// The positions are a contract with shareQuickAdd(): 0 is blank, 1 and 2 are the fixed choices,
// groups start at 3 and "Everyone" is last. With two groups, they are 3 and 4 and "Everyone" is 5.
// A new entry has to be matched there.
QStringList AppController::shareQuickAddValues() const
{
    QStringList values {QString(), tr("People in selected photos"), tr("People in visual search")};
    for (const auto &group : ObjectManager::sharedManager().groups())
        values << group->name();
    values << tr("Everyone");
    return values;
}

// Builds the list again to turn the index back into a choice, so the groups must be the same as
// when the menu was filled.
void AppController::shareQuickAdd(int index)
{
    const QStringList values = shareQuickAddValues();
    if (index <= 0 || index >= values.size())
        return;
    const ObjectManager &library = ObjectManager::sharedManager();
    QList<TagPtr> tags;
    if (index == 1) {
        for (const PhotoPtr &photo : photosSelected())
            for (const TagPtr &tag : photo->tags())
                if (!tags.contains(tag))
                    tags.append(tag);
    } else if (index == 2) {
        tags = visualSearchTags();
    } else if (index == values.size() - 1) {
        tags = persons(library.tags());
    } else if (const auto group = library.groupForName(values.at(index), false)) {
        // Copied one by one into the QList that persons() takes.
        for (const TagPtr &tag : group->tags())
            tags.append(tag);
        tags = persons(tags);
    }
    if (m_shareTrayView)
        shareTray().appendTags(tags);
}

// Needs the tray view that wireSharing() makes; the callers here test m_shareTrayView first.
GenericTagDelegate &AppController::shareTray() const
{
    return m_shareTrayView->people();
}

void AppController::setAutosharingPhotos(bool autosharing)
{
    if (!m_window)
        return;
    m_window->autosharingTextField()->setStringValue(tr("Autosharing Photos..."));
    m_window->autosharingPhotosView()->setHidden(!autosharing);
    m_window->autosharingPhotosView()->setNeedsDisplay(true);
}

// Exports the grid of the stored main view, with Trash standing in when no view is stored.
void AppController::saveQuickTimeMovie(const QString &path)
{
    exportMovieOfGrid(path, MainGrids::gridOf(m_viewSwitch->storedView().value_or(MainViewSwitch::View::Trash)));
}

// Takes the photo grid whichever view is in front.
void AppController::savePhotoGridAsMovie(const QString &path)
{
    exportMovieOfGrid(path, m_window ? std::optional(GridRole::Photos) : std::nullopt);
}

void AppController::exportMovieOfGrid(const QString &path, std::optional<GridRole> grid)
{
    const MovieRequest request = MovieRequest::ofGrid(m_grids.get(), grid);
    // An m_movieExport that has been set takes the place of the renderer and gets the same path,
    // settings index and pictures.
    if (m_movieExport)
        m_movieExport(path, request.settingsIndex(), request.pictures());
    else
        exportWithMovieRenderer(path, request.settingsIndex(), request.pictures());
}

// Call it once the window, the grids and the contact tokens exist, as all three are dereferenced
// here. The tray is made first because the window then takes its controls.
void AppController::wireSharing(const GridPlaces &places)
{
    KXScrollView *photoGrid = places.photoScrollView;
    m_shareTrayView
        = std::make_unique<ShareTray>(gridsHost(), *m_grids, *m_contactTokens,
                                      ShareTray::Places {photoGrid->superview(), photoGrid, m_window->shareButton()});
    m_window->addControls(m_shareTrayView->controls());
    auto &center = platform::NotificationCenter::defaultCenter();
    m_observations.push_back(center.addObserver(SlideshowSelected, nullptr, [](const platform::Notification &n) {
        const QVariant format = n.userInfo.value(QStringLiteral("SlideshowFormat"));
        // A notification without a format leaves the stored default as it is.
        if (format.isValid())
            platform::UserDefaults::standardUserDefaults().setInteger(format.toInt(), DefaultSlideshowKey);
    }));
    // The handler uses this controller, so its token is kept in m_observations with the others.
    m_observations.push_back(
        center.addObserver(SlideshowNotifications::SaveToQuickTime, nullptr, [this](const platform::Notification &n) {
            const QString file = n.userInfo.value(QStringLiteral("QTFile")).toString();
            if (!file.isEmpty())
                saveQuickTimeMovie(file);
        }));
}
