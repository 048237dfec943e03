#include "GenericSinglePhotoDelegate.h"

#include "ContextMenus.h"

#include "GridsShell.h"
#include "KXSinglePhotoView.h"

#include <MainThread.h>
#include <ObjectManager.h>
#include <UserDefaults.h>

#include <QCoreApplication>

namespace {

ObjectManager &library()
{
    return ObjectManager::sharedManager();
}

QString tr(const char *text)
{
    return QCoreApplication::translate("GenericSinglePhotoDelegate", text);
}

} // namespace

GenericSinglePhotoDelegate::GenericSinglePhotoDelegate(KXSinglePhotoView *singlePhotoView, MainViewSwitch::View which,
                                                       TaggingController *tagViewDelegate, GridsShell &shell)
    : m_singlePhotoView(singlePhotoView)
    , m_which(which)
    , m_tagViewDelegate(tagViewDelegate)
    , m_shell(shell)
{ }

std::shared_ptr<platform::Menu>
GenericSinglePhotoDelegate::makeMenu(const QList<QPair<QString, QString>> &titledActions)
{
    return ContextMenus::makeMenu(this, titledActions,
                                  [this](const QString &action, int tag) { perform(action, tag); });
}

void GenericSinglePhotoDelegate::buildMenus()
{
    if (!m_singlePhotoView)
        return;
    const bool tagger = m_singlePhotoView->isTagger();
    const QString exit
        = tagger ? QStringLiteral("menuItemExitFullSize:") : QStringLiteral("menuItemExitPhotoFullSize:");
    auto photoMenu = makeMenu({{tr("Back to Grid"), exit},
                               {tr("Show in File Manager"), QStringLiteral("menuItemShowFile:")},
                               {tr("Show Related Photos"), QStringLiteral("menuItemShowRelated:")},
                               {QString(), QString()},
                               {tr("Rotate Clockwise"), QStringLiteral("menuItemRotateClockwise:")},
                               {tr("Rotate Counter-Clockwise"), QStringLiteral("menuItemRotateCounterClockwise:")},
                               {tr("Untag Photo"), QStringLiteral("menuItemUntagPhoto:")},
                               {QString(), QString()},
                               {tr("Move to Trash"), QStringLiteral("menuItemDeletePhoto:")}});
    auto ratingItem = ContextMenus::ratingItem(this, [this](const QString &action, int tag) { perform(action, tag); });
    photoMenu->insertItem(ratingItem, 6);
    auto boxMenu = makeMenu({{tr("Name This Face..."), QStringLiteral("menuItemAddNewTag:")},
                             {QString(), QString()},
                             {tr("Delete Face"), QStringLiteral("menuItemDeleteBox:")}});
    auto tagMenu = makeMenu({{tr("Tag Info"), QStringLiteral("menuItemTagInfo:")},
                             {tr("Untag Face"), QStringLiteral("menuItemUntagBox:")},
                             {QString(), QString()},
                             {tr("Delete Face"), QStringLiteral("menuItemDeleteBox:")}});
    m_singlePhotoView->setMenus(photoMenu, boxMenu, tagMenu);
}

void GenericSinglePhotoDelegate::menuItemTagInfo()
{
    const QList<BoxPtr> &boxes = library().selectedBoxes();
    if (boxes.size() != 1 || !boxes.first()->isTagged())
        return;
    if (m_tagViewDelegate)
        m_tagViewDelegate->selectTagInTagGrid(boxes.first()->tag());
    m_shell.menuItemTagInfo();
}

void GenericSinglePhotoDelegate::menuItemAddNewTag()
{
    if (m_tagViewDelegate)
        m_tagViewDelegate->processSelectedBoxes();
}

void GenericSinglePhotoDelegate::menuItemUntagPhoto()
{
    // In a single view the selected photos are the photo shown.
    if (!m_singlePhotoView || !m_singlePhotoView->photo())
        return;
    library().untagPhotos({m_singlePhotoView->photo()});
    if (platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("KXPrefUndoAlertsCheckBox")))
        platform::MainThread::performOnNextTurn([later = QPointer<GridsShell>(&m_shell)] {
            if (later)
                later->showAlertWithType(QStringLiteral("KXAlertSpecificTypeUntagPhotosUndo"), {});
        });
}

void GenericSinglePhotoDelegate::menuItemSetRating(int rating)
{
    m_shell.menuItemSetRating(rating);
}

void GenericSinglePhotoDelegate::menuItemRotateClockwise()
{
    m_shell.menuItemRotateClockwise();
}

void GenericSinglePhotoDelegate::menuItemRotateCounterClockwise()
{
    m_shell.menuItemRotateCounterClockwise();
}

void GenericSinglePhotoDelegate::menuItemExitFullSize()
{
    m_shell.switchMainView(m_which);
}

void GenericSinglePhotoDelegate::menuItemLocateLostPhoto()
{
    if (m_singlePhotoView && m_singlePhotoView->photo())
        m_shell.locateLostPhoto(m_singlePhotoView->photo());
}

void GenericSinglePhotoDelegate::menuItemRemoveLostPhoto()
{
    if (m_singlePhotoView && m_singlePhotoView->photo())
        library().deletePhotoFromLibrary(m_singlePhotoView->photo());
}

void GenericSinglePhotoDelegate::menuItemDeleteBox()
{
    const QList<BoxPtr> boxes = library().selectedBoxes();
    if (!m_singlePhotoView || !m_singlePhotoView->photo() || boxes.isEmpty())
        return;
    library().clearSelectedBoxes();
    library().removeBoxesFromPhotos(boxes);
}

void GenericSinglePhotoDelegate::deleteBoxes(const QList<BoxPtr> &boxes)
{
    library().removeBoxesFromPhotos(boxes);
}

void GenericSinglePhotoDelegate::menuItemDeletePhoto()
{
    if (m_singlePhotoView && m_singlePhotoView->photo())
        library().movePhotoToTrash(m_singlePhotoView->photo());
}

// Every selected named face leaves its person in one undo step, which the alert bar offers to take back.
void GenericSinglePhotoDelegate::menuItemUntagBox()
{
    const QList<BoxPtr> &selected = library().selectedBoxes();
    if (selected.isEmpty() || !selected.first()->isTagged())
        return;
    QList<BoxPtr> boxes;
    QStringList names;
    for (const BoxPtr &box : selected)
        if (const TagPtr tag = box->tag()) {
            boxes.append(box);
            if (!names.contains(tag->name()))
                names.append(tag->name());
        }
    library().untagBoxes(boxes);
    const QString text = boxes.size() == 1
        ? QCoreApplication::translate("GenericSinglePhotoDelegate", "1 face taken out of %1.").arg(names.join(u", "))
        : QCoreApplication::translate("GenericSinglePhotoDelegate", "%1 faces taken out of %2.")
              .arg(QString::number(boxes.size()), names.join(u", "));
    m_shell.showAlertWithType(QStringLiteral("KXAlertSpecificTypeFacesUndo"), {{QStringLiteral("KXAlertMessageKey"), text}});
}

void GenericSinglePhotoDelegate::menuItemShowRelated()
{
    if (m_singlePhotoView && m_singlePhotoView->photo())
        m_shell.appendTagsToVisualSearch(m_singlePhotoView->photo()->tags().allObjects());
}

void GenericSinglePhotoDelegate::menuItemShowFile()
{
    if (m_singlePhotoView && m_singlePhotoView->photo())
        m_shell.selectFileInFileManager(m_singlePhotoView->photo()->imagePath());
}

void GenericSinglePhotoDelegate::perform(const QString &action, int senderTag)
{
    static const QHash<QString, void (GenericSinglePhotoDelegate::*)()> actions = {
        {QStringLiteral("menuItemTagInfo:"), &GenericSinglePhotoDelegate::menuItemTagInfo},
        {QStringLiteral("menuItemAddNewTag:"), &GenericSinglePhotoDelegate::menuItemAddNewTag},
        {QStringLiteral("menuItemUntagPhoto:"), &GenericSinglePhotoDelegate::menuItemUntagPhoto},
        {QStringLiteral("menuItemRotateClockwise:"), &GenericSinglePhotoDelegate::menuItemRotateClockwise},
        {QStringLiteral("menuItemRotateCounterClockwise:"),
         &GenericSinglePhotoDelegate::menuItemRotateCounterClockwise},
        {QStringLiteral("menuItemExitFullSize:"), &GenericSinglePhotoDelegate::menuItemExitFullSize},
        {QStringLiteral("menuItemExitPhotoFullSize:"), &GenericSinglePhotoDelegate::menuItemExitFullSize},
        {QStringLiteral("menuItemLocateLostPhoto:"), &GenericSinglePhotoDelegate::menuItemLocateLostPhoto},
        {QStringLiteral("menuItemRemoveLostPhoto:"), &GenericSinglePhotoDelegate::menuItemRemoveLostPhoto},
        {QStringLiteral("menuItemDeleteBox:"), &GenericSinglePhotoDelegate::menuItemDeleteBox},
        {QStringLiteral("menuItemDeletePhoto:"), &GenericSinglePhotoDelegate::menuItemDeletePhoto},
        {QStringLiteral("menuItemUntagBox:"), &GenericSinglePhotoDelegate::menuItemUntagBox},
        {QStringLiteral("menuItemShowRelated:"), &GenericSinglePhotoDelegate::menuItemShowRelated},
        {QStringLiteral("menuItemShowFile:"), &GenericSinglePhotoDelegate::menuItemShowFile},
    };
    if (action == QLatin1String("menuItemSetRating:"))
        menuItemSetRating(senderTag);
    else if (auto run = actions.value(action))
        (this->*run)();
}

bool GenericSinglePhotoDelegate::validate(const QString &action) const
{
    const GridsShell &shell = m_shell;
    const QList<BoxPtr> &boxes = library().selectedBoxes();
    const bool photoShown = m_singlePhotoView && m_singlePhotoView->photo();
    if (action == QLatin1String("menuItemTagInfo:") || action == QLatin1String("menuItemUntagBox:"))
        return boxes.size() == 1 && boxes.first()->isTagged();
    if (action == QLatin1String("menuItemAddNewTag:") || action == QLatin1String("menuItemDeleteBox:"))
        return !boxes.isEmpty();
    if (action == QLatin1String("menuItemUntagPhoto:"))
        return photoShown;
    if (action == QLatin1String("menuItemSetRating:"))
        return shell.validateMenuItem(action);
    if (action == QLatin1String("menuItemDeletePhoto:"))
        return boxes.isEmpty();
    if (action == QLatin1String("menuItemLocateLostPhoto:") || action == QLatin1String("menuItemRemoveLostPhoto:"))
        return photoShown;
    return shell.mainWindowIsVisible();
}

bool GenericSinglePhotoDelegate::validateMenuItem(platform::MenuItem *item)
{
    return item && validate(item->representedObject().toString());
}
