#include "CommandCensus.h"

#include "AppController.h"
#include "MainGrids.h"
#include "MainMenu.h"
#include "MainWindow.h"
#include "MenuCommands.h"
#include "ShareTray.h"
#include "ShowCommand.h"
#include "WorkerActivity.h"

#include <Box.h>
#include <BoxView.h>
#include <ContextMenus.h>
#include <CorvaneManager.h>
#include <EzView.h>
#include <KXAlertBar.h>
#include <KXAlertBarButton.h>
#include <KXAlertBarController.h>
#include <KXAlertBarTextField.h>
#include <KXAlertBarView.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXButton.h>
#include <KXPopUpButton.h>
#include <KXSegmentedControl.h>
#include <KXSinglePhotoView.h>
#include <KXTextTaggingView.h>
#include <MUPhotoView.h>
#include <Photo.h>
#include <PhotoView.h>
#include <TextField.h>
#include <TrashView.h>

#include <Button.h>
#include <Menu.h>
#include <MenuItem.h>
#include <SegmentedControl.h>

#include <QElapsedTimer>
#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Layout and the breadcrumb bar settle on the turns after a switch of the main view.
constexpr int SettleMilliseconds = 600;
constexpr int PollMilliseconds = 100;
constexpr int MaximumWaitMilliseconds = 60000;

void line(const QStringList &fields)
{
    std::printf("%s\n", qPrintable(fields.join(u'\t')));
}

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString onScreen(const QWidget *widget, const QRect &rect)
{
    return rectText(QRect(widget->mapToGlobal(rect.topLeft()), rect.size()));
}

void printItems(const QString &kind, const QString &menuName, platform::Menu &menu, const QString &path)
{
    menu.update();
    for (const auto &item : menu.items()) {
        if (item->isSeparatorItem() || item->isHidden())
            continue;
        const QString itemPath = path.isEmpty() ? item->title() : path + u'/' + item->title();
        if (const std::shared_ptr<platform::Menu> sub = item->submenu()) {
            printItems(kind, menuName, *sub, itemPath);
            continue;
        }
        QStringList fields {kind};
        if (!menuName.isEmpty())
            fields << menuName;
        fields << itemPath;
        if (kind == QLatin1String("menu"))
            fields << MainMenu::shortcutText(*item);
        fields << QString::number(item->isEnabled() ? 1 : 0) << QString::number(item->state() != 0 ? 1 : 0);
        line(fields);
    }
}

void printMenuBar(MainMenu &mainMenu)
{
    if (QMenuBar *bar = mainMenu.menuBar())
        for (QAction *action : bar->actions())
            line({QStringLiteral("title"), action->text().remove(u'&'), onScreen(bar, bar->actionGeometry(action))});
    for (const auto &item : mainMenu.menu().items())
        if (const std::shared_ptr<platform::Menu> sub = item->submenu())
            printItems(QStringLiteral("menu"), QString(), *sub, item->title());
}

void printContextMenus(AppController *controller)
{
    if (!controller->grids())
        return;
    const GridPlaces views = controller->grids()->places();
    const auto print = [](const char *name, platform::Menu *menu) {
        if (menu)
            printItems(QStringLiteral("context"), QLatin1String(name), *menu, QString());
    };
    if (auto *grid = qobject_cast<PhotoView *>(views.photoView)) {
        print("photo-grid", grid->menuForKind(PhotoView::MenuKind::Photo).get());
        print("photo-grid-missing", grid->menuForKind(PhotoView::MenuKind::PhotoImageNotFound).get());
        print("photo-grid-face", grid->menuForKind(PhotoView::MenuKind::Box).get());
        print("photo-grid-named-face", grid->menuForKind(PhotoView::MenuKind::Tag).get());
    }
    if (auto *faces = qobject_cast<BoxView *>(views.boxView))
        print("face-grid", faces->menu().get());
    if (auto *trash = qobject_cast<TrashView *>(views.trashView)) {
        print("trash", trash->deleteMenu().get());
        print("trash-selected", trash->restoreMenu().get());
    }
    const struct
    {
        const char *name;
        platform::View *view;
    } singles[] = {{"photo", views.photoSinglePhotoView}, {"tagger", views.boxSinglePhotoView}};
    for (const auto &[name, view] : singles)
        if (auto *single = qobject_cast<KXSinglePhotoView *>(view)) {
            const QString prefix = QLatin1String(name);
            print(qPrintable(prefix), single->menuForKind(KXSinglePhotoView::MenuKind::Photo));
            print(qPrintable(prefix + QStringLiteral("-face")), single->menuForKind(KXSinglePhotoView::MenuKind::Box));
            print(qPrintable(prefix + QStringLiteral("-named-face")),
                  single->menuForKind(KXSinglePhotoView::MenuKind::Tag));
        }
    if (MainGrids *grids = controller->grids(); grids && grids->tagViewDelegate()) {
        const std::shared_ptr<platform::Menu> tagMenu = ContextMenus::tagGridMenu(*grids->tagViewDelegate());
        print("tag-grid", tagMenu.get());
    }
}

// The outlets' names of the buttons, which the census lists them by.
QHash<const QWidget *, QString> buttonNames(MainWindow *window)
{
    QHash<const QWidget *, QString> names;
    for (const NamedControl &control : window->controls())
        names.insert(control.widget, control.name);
    return names;
}

// The places the census clicks: "button" and "cell" lines, as listed.
using Lines = QList<QStringList>;

void addButtons(MainWindow *window, Lines &lines)
{
    platform::View *content = window->contentView();
    if (!content)
        return;
    const QHash<const QWidget *, QString> names = buttonNames(window);
    QList<platform::Control *> controls;
    for (platform::Button *button : content->findChildren<platform::Button *>())
        controls << button;
    for (platform::SegmentedControl *segments : content->findChildren<platform::SegmentedControl *>()) {
        // A named control of image strips is listed segment by segment ("NAME.1" the first), each pressed alone.
        auto *strips = qobject_cast<KXSegmentedControl *>(segments);
        if (!strips || !names.contains(strips)) {
            controls << segments;
            continue;
        }
        if (strips->isHiddenOrHasHiddenAncestor() || !strips->isVisible())
            continue;
        for (int i = 0; i < strips->segmentCount(); ++i)
            lines.append({QStringLiteral("button"), names.value(strips) + u'.' + QString::number(i + 1),
                          onScreen(strips, strips->rectToQt(strips->rectForSegment(i)).toRect()),
                          QString::number(strips->isEnabled() && strips->isEnabledForSegment(i) ? 1 : 0)});
    }
    for (platform::Control *control : controls) {
        if (control->isHiddenOrHasHiddenAncestor() || !control->isVisible())
            continue;
        const QString name
            = names.value(control, QStringLiteral("?") + QLatin1String(control->metaObject()->className()));
        lines.append({QStringLiteral("button"), name, onScreen(control, control->rect()),
                      QString::number(control->isEnabled() ? 1 : 0)});
    }
}

// A photo's first face from the left waiting for a name ("NAME-face") and its first named face from the left
// ("NAME-named-face"), framed by `faceRect` in `view`. The same faces are listed in every run: once the census has
// named a face, the next one waiting for a name is listed in its place.
void addFaces(const QString &name, const QWidget *view, const Photo &photo,
              const std::function<QRectF(const Box &)> &faceRect, Lines &lines)
{
    QList<BoxPtr> boxes = photo.boxes().allObjects();
    std::sort(boxes.begin(), boxes.end(), [](const BoxPtr &a, const BoxPtr &b) {
        const QRectF left = a->faceScaleRect(), right = b->faceScaleRect();
        return std::pair(left.x(), left.y()) < std::pair(right.x(), right.y());
    });
    bool untagged = false, named = false;
    for (const BoxPtr &box : std::as_const(boxes)) {
        bool &listed = box->isTagged() ? named : untagged;
        if (listed || box->trash())
            continue;
        listed = true;
        lines.append({QStringLiteral("cell"),
                      name + (box->isTagged() ? QStringLiteral("-named-face") : QStringLiteral("-face")),
                      onScreen(view, faceRect(*box).toRect())});
    }
}

void addGridCells(AppController *controller, Lines &lines)
{
    if (!controller->grids())
        return;
    const GridPlaces views = controller->grids()->places();
    const struct
    {
        const char *name;
        platform::View *view;
    } grids[] = {{"photo-grid", views.photoView},
                 {"face-grid", views.boxView},
                 {"trash", views.trashView},
                 {"tag-grid", views.tagView}};
    for (const auto &[name, view] : grids) {
        auto *grid = qobject_cast<MUPhotoView *>(view);
        if (!grid || grid->isHiddenOrHasHiddenAncestor() || !grid->isVisible() || grid->photoCount() == 0)
            continue;
        const QRect cell = grid->rectToQt(grid->photoRectForIndex(0)).toRect();
        lines.append({QStringLiteral("cell"), QLatin1String(name), onScreen(grid, cell)});
        // The first photo's faces, whose menus a right click opens while the grid draws the face boxes.
        if (view == views.photoView)
            if (const PhotoPtr photo = std::dynamic_pointer_cast<Photo>(grid->itemAtIndex(0)))
                addFaces(
                    QLatin1String(name), grid, *photo,
                    [&](const Box &box) {
                        return grid->rectToQt(box.faceRectWithPhotoRect(grid->photoRectForIndex(0)));
                    },
                    lines);
        // The second tag, onto which the first can be dragged.
        if (view == views.tagView && grid->photoCount() > 1)
            lines.append({QStringLiteral("cell"), QStringLiteral("tag-grid-2"),
                          onScreen(grid, grid->rectToQt(grid->photoRectForIndex(1)).toRect())});
    }
    // The search field, typed into.
    if (platform::View *field = controller->mainWindow() ? controller->mainWindow()->searchField() : nullptr;
        field && !field->isHiddenOrHasHiddenAncestor() && field->isVisible())
        lines.append({QStringLiteral("cell"), QStringLiteral("search-field"), onScreen(field, field->rect())});
    // The search tray, where tags are dropped.
    if (platform::View *tray = views.vSearchView; tray && !tray->isHiddenOrHasHiddenAncestor() && tray->isVisible())
        lines.append({QStringLiteral("cell"), QStringLiteral("search-tray"), onScreen(tray, tray->rect())});
    // The share tray, where tags are dropped too, while it is open (closed, it lies out of sight below the
    // photo grid's tab).
    if (const ShareTray *share = controller->shareTrayView(); share && share->isOpen()) {
        platform::View *tray = share->views().people();
        lines.append({QStringLiteral("cell"), QStringLiteral("share-tray"), onScreen(tray, tray->rect())});
    }
    // How many photos the photo grid shows: a search narrows them.
    if (auto *grid = qobject_cast<MUPhotoView *>(views.photoView))
        lines.append({QStringLiteral("shown"), QStringLiteral("photo-grid"), QString::number(grid->photoCount())});
    // How many cells the face grid shows: faces, or groups of faces while they are gathered by person.
    if (auto *grid = qobject_cast<MUPhotoView *>(views.boxView))
        lines.append({QStringLiteral("shown"), QStringLiteral("face-grid"), QString::number(grid->photoCount())});
    // The single views: the whole view, whose middle is the shown photo's.
    const struct
    {
        const char *name;
        platform::View *view;
    } singles[] = {{"photo", views.photoSinglePhotoView}, {"tagger", views.boxSinglePhotoView}};
    for (const auto &[name, view] : singles) {
        if (!view || view->isHiddenOrHasHiddenAncestor() || !view->isVisible())
            continue;
        lines.append({QStringLiteral("cell"), QLatin1String(name), onScreen(view, view->rect())});
        // The shown photo's faces, whose menus a right click on them opens.
        auto *single = qobject_cast<KXSinglePhotoView *>(view);
        const PhotoPtr photo = single ? single->photo() : nullptr;
        if (!photo)
            continue;
        addFaces(
            QLatin1String(name), single, *photo,
            [single](const Box &box) {
                return single->rectToQt(KXSinglePhotoView::faceRect(box.faceScaleRect(), single->photoRect()));
            },
            lines);
    }
}

Lines places(AppController *controller, MainWindow *window)
{
    Lines lines;
    addButtons(window, lines);
    addGridCells(controller, lines);
    return lines;
}

// Whether the places may still move by themselves: a bar shows (and pushes the views down) or is on its way,
// from a worker that runs or from the look for faces that a turn of photos starts a few seconds later.
bool settling(AppController *controller)
{
    KXAlertBarController *bars = controller->alertBarController();
    return !controller->workerActivity().settled() || (bars && !bars->alertBarQueue().isEmpty());
}

void printAll(AppController *controller)
{
    MainWindow *window = controller->mainWindow();
    MenuCommands *commands = controller->menuCommands();
    if (!window || !commands || !commands->mainMenu())
        return;
    line({QStringLiteral("window"), onScreen(window->contentView(), window->contentView()->rect())});
    printMenuBar(*commands->mainMenu());
    printContextMenus(controller);
    for (const QStringList &fields : places(controller, window))
        line(fields);
    line({QStringLiteral("end")});
    std::fflush(stdout);
}

// What the census must know after the listing, reported as it changes:
//   bar      TEXT  BUTTON  x y w h        a bar that opened with a button, once, with where its first button is
//   message  SHOWN  TEXT  x y w h         the alert bar's text as it shows, its whole text and its place, each time
//                                         either changes (any bar, with a button or not)
//   popup    SHOWN  x y w h               the type-to-name popup's first row as it shows and the popup's place, each
//                                         time either changes while the popup shows
//   status   TEXT                         the main window's status line, each time it changes
//   settled  0|1                          0 while the places may still move by themselves (see settling)
//   button, cell                          a place of the listing again, each time it has moved (a bar that
//                                         opened or closed, a grid laid out anew)
// The census clicks a bar's button where it was reported, and clicks the others at their newest places once the
// program has settled.
void reportChanges(AppController *controller)
{
    struct Reported
    {
        QPointer<KXAlertBarView> bar;
        QString message; // the last "message" and "popup" lines, to print them again only when they change
        QString popup;
        std::optional<QString> status;
        bool settled = true; // the listing is printed once the program has settled
        QHash<QString, QString> places; // "cell photo-grid" -> its place as last printed
    };
    auto *poll = new QTimer(controller);
    auto *reported = new Reported;
    if (MainWindow *window = controller->mainWindow())
        for (const QStringList &fields : places(controller, window))
            reported->places.insert(fields.value(0) + u' ' + fields.value(1), fields.value(2));
    QObject::connect(poll, &QObject::destroyed, [reported] { delete reported; });
    const auto report = [controller, reported] {
        bool printed = false;
        // The places first: a census that reads that the program has settled has its newest places already.
        if (MainWindow *window = controller->mainWindow())
            for (const QStringList &fields : places(controller, window)) {
                // Buttons without an outlet's name are never clicked by it.
                if (fields.value(1).startsWith(u'?'))
                    continue;
                QString &place = reported->places[fields.value(0) + u' ' + fields.value(1)];
                if (place == fields.value(2))
                    continue;
                place = fields.value(2);
                line(fields);
                printed = true;
            }
        if (const bool settled = !settling(controller); settled != reported->settled) {
            reported->settled = settled;
            line({QStringLiteral("settled"), QString::number(settled ? 1 : 0)});
            printed = true;
        }
        KXAlertBarController *bars = controller->alertBarController();
        KXAlertBar *bar = bars ? bars->currentAlertBar() : nullptr;
        KXAlertBarView *view = bar ? bar->alertBarView() : nullptr;
        KXAlertBarButton *button = view ? view->buttonOne() : nullptr;
        if (bar && button && !button->isHiddenOrHasHiddenAncestor() && button->isVisible()
            && view != reported->bar.data()) {
            reported->bar = view;
            line({QStringLiteral("bar"), view->text(), view->buttonOneTitle(), onScreen(button, button->rect())});
            printed = true;
        }
        if (KXAlertBarTextField *field = view ? view->textField() : nullptr; field && !view->isHiddenOrHasHiddenAncestor()) {
            const QStringList fields {QStringLiteral("message"), field->shownValue().string(), view->text(),
                                      onScreen(field, field->rect())};
            if (const QString joined = fields.join(u'\t'); joined != reported->message) {
                reported->message = joined;
                line(fields);
                printed = true;
            }
        }
        if (MainWindow *window = controller->mainWindow(); window && window->statusText() != reported->status) {
            reported->status = window->statusText();
            line({QStringLiteral("status"), *reported->status});
            printed = true;
        }
        if (MainGrids *grids = controller->mainWindow() ? controller->grids() : nullptr) {
            const GridPlaces views = grids->places();
            for (QWidget *grid : {views.boxView, views.photoView}) {
                auto *faces = qobject_cast<KXPhotoView *>(grid);
                KXTextTaggingView *popup = faces ? faces->textTaggingView() : nullptr;
                if (!popup || !faces->displayingTextTagging() || popup->isHiddenOrHasHiddenAncestor()
                    || popup->alternateTagsContent()->tagCount() == 0)
                    continue;
                using Content = KXTextTaggingScrollViewContent;
                const Content::Name shown = Content::fittedName(
                    popup->alternateTagsContent()->tagNames().first(),
                    popup->frame().width() - Content::TextLeft - Content::TextRightMargin);
                const QStringList fields {QStringLiteral("popup"), shown.plain(), onScreen(popup, popup->rect())};
                if (const QString joined = fields.join(u'\t'); joined != reported->popup) {
                    reported->popup = joined;
                    line(fields);
                    printed = true;
                }
            }
        }
        if (printed)
            std::fflush(stdout);
    };
    QObject::connect(poll, &QTimer::timeout, controller, report);
    // A worker that starts or ends is told on the next turn, not only at the next poll.
    QObject::connect(&controller->workerActivity(), &WorkerActivity::changed, poll, report, Qt::QueuedConnection);
    // Often: the bar goes again after a few seconds, and the census must find its button before that.
    poll->start(PollMilliseconds / 5);
}

// Each time the share tray has come to rest open or closed: "share-tray" with 1 or 0, then the buttons and cells
// where they now are (the tray's among them while it is open), and "end". The places are taken once no share is
// under way and no alert bar pushes the views down, or after a minute.
void reportShareTray(AppController *controller)
{
    const ShareTray *tray = controller->shareTrayView();
    if (!tray)
        return;
    auto *poll = new QTimer(controller);
    auto *waited = new QElapsedTimer;
    QObject::connect(poll, &QObject::destroyed, [waited] { delete waited; });
    QObject::connect(poll, &QTimer::timeout, controller, [controller, waited, wasOpen = tray->isOpen()]() mutable {
        const ShareTray *share = controller->shareTrayView();
        MainWindow *window = controller->mainWindow();
        if (!share || !window || share->isOpen() == wasOpen) {
            waited->invalidate();
            return;
        }
        if (!waited->isValid())
            waited->start();
        const KXAlertBarController *bars = controller->alertBarController();
        const auto sharing = CorvaneManager::existingInstance();
        const bool busy = (bars && !bars->alertBarQueue().isEmpty()) || (sharing && sharing->sharingInProgress());
        if (busy && waited->elapsed() < MaximumWaitMilliseconds)
            return;
        wasOpen = share->isOpen();
        line({QStringLiteral("share-tray"), QString::number(wasOpen ? 1 : 0)});
        for (const QStringList &fields : places(controller, window))
            line(fields);
        line({QStringLiteral("end")});
        std::fflush(stdout);
    });
    poll->start(PollMilliseconds);
}

} // namespace

// From the start: "said" and the text of each alert bar, once, as it comes into the queue (whether or not it has
// its turn yet), so a bar that a bar in front of it keeps waiting is reported too; and "showing" with the text of
// the bar in front each time another bar has its turn.
void reportBarsSaid(AppController *controller)
{
    struct Said
    {
        QList<QPointer<KXAlertBarView>> queued;
        QPointer<KXAlertBarView> showing;
    };
    auto *poll = new QTimer(controller);
    auto *said = new Said;
    QObject::connect(poll, &QObject::destroyed, [said] { delete said; });
    const auto report = [controller, said] {
        const KXAlertBarController *bars = controller->alertBarController();
        if (!bars)
            return;
        bool printed = false;
        for (const std::shared_ptr<KXAlertBar> &bar : bars->alertBarQueue()) {
            KXAlertBarView *view = bar ? bar->alertBarView() : nullptr;
            if (!view || said->queued.contains(view))
                continue;
            said->queued.append(view);
            line({QStringLiteral("said"), view->text()});
            printed = true;
        }
        const KXAlertBar *current = bars->currentAlertBar();
        KXAlertBarView *shown = current ? current->alertBarView() : nullptr;
        if (shown && shown != said->showing.data()) {
            said->showing = shown;
            line({QStringLiteral("showing"), shown->text()});
            printed = true;
        }
        if (printed)
            std::fflush(stdout);
    };
    QObject::connect(poll, &QTimer::timeout, controller, report);
    poll->start(PollMilliseconds);
    report();
}

bool CommandCensus::print(AppController *controller, const QString &view)
{
    if (!controller || (!view.isEmpty() && !ShowCommand::show(controller, QStringLiteral("view:") + view)))
        return false;
    reportBarsSaid(controller);
    // Alert bars push the views down while they show: the places are taken once the workers are done and the
    // bars gone, or after a minute in any case.
    auto *poll = new QTimer(controller);
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, controller, [poll, waited, controller] {
        if (settling(controller) && waited->elapsed() < MaximumWaitMilliseconds)
            return;
        poll->deleteLater();
        delete waited;
        poll->stop();
        QTimer::singleShot(SettleMilliseconds, controller, [controller = QPointer<AppController>(controller)] {
            if (controller) {
                printAll(controller);
                reportChanges(controller);
                reportShareTray(controller);
            }
        });
    });
    poll->start(PollMilliseconds);
    return true;
}
