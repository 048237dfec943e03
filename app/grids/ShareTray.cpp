#include "ShareTray.h"

#include "AppController.h"
#include "MainWindow.h"
#include "MenuCommands.h"

#include <EzView.h>
#include <FieldEditor.h>
#include <GenericTagDelegate.h>
#include <KXAnimation.h>
#include <KXBackgroundView.h>
#include <KXButton.h>
#include <KXPopUpButton.h>
#include <KXScrollView.h>
#include <MUPhotoView.h>
#include <MainGrids.h>
#include <ObjectManager.h>
#include <TokenField.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr double TraySlideDuration = 0.25;

} // namespace

ShareTray::ShareTray(AppController &controller, MainWindow &window, MenuCommands &commands)
    : m_controller(controller)
    , m_window(window)
    , m_commands(commands)
    , m_tags(std::make_unique<GenericTagDelegate>(*controller.grids()))
    , m_tokens(controller)
    , m_trayView(qobject_cast<EzView *>(window.shareTagTray))
    , m_field(window.shareEmailAddresses)
{
    m_window.shareEmailAddresses->setDelegate(&m_tokens);
    wireTags();
    wireButtons();
    rebuildQuickAddMenu();
    // The quick-add menu lists the library's groups as they are.
    m_observations.push_back(ObjectManager::sharedManager().observe(
        ObjectManager::GroupsKey, [this](const platform::KeyValueChange &) { rebuildQuickAddMenu(); }));
}

ShareTray::~ShareTray()
{
    // The window may have gone first (it does at the program's end).
    m_observations.clear();
    if (m_trayView)
        m_trayView->setTagDelegate(nullptr);
    if (m_field)
        m_field->setDelegate(nullptr);
    m_controller.setShareTrayCloser(nullptr);
}

void ShareTray::wireTags()
{
    // The tray's view shows and changes the list of its people.
    if (m_trayView)
        m_trayView->setTagDelegate(m_tags.get());
}

void ShareTray::wireButtons()
{
    platform::Button *shareButton = m_window.shareButton();
    shareButton->setAction([this, shareButton](platform::Control *) {
        m_commands.perform(MenuCommand::ShareSelectedPhotos, MenuSender::fromButton(shareButton));
    });
    for (platform::Button *button : {m_window.shareCancelButton, m_window.shareSendButton})
        button->setAction([this](platform::Control *sender) { pressButton(sender->tag()); });
    m_window.shareClearButton->setHighlightOnMouseOver(true);
    m_window.shareClearButton->setAction([this](platform::Control *) { m_tags->clearTags(); });
    m_window.shareQuickAddButton->setAction([this](platform::Control *sender) {
        m_controller.shareQuickAdd(static_cast<platform::PopUpButton *>(sender)->indexOfSelectedItem());
    });
    m_controller.setShareTrayCloser(this);
}

void ShareTray::closeTray()
{
    if (isOpen())
        m_commands.menuItemShareSelectedPhotos(MenuSender {MenuSender::Self, nullptr, nullptr});
}

void ShareTray::rebuildQuickAddMenu()
{
    KXPopUpButton *button = m_window.shareQuickAddButton;
    button->removeAllItems();
    button->addItemsWithTitles(m_controller.shareQuickAddValues());
    button->awakeFromNib();
}

bool ShareTray::isOpen() const
{
    return m_window.shareReveal->frame().y() >= 0;
}

void ShareTray::toggle(bool closeAfterShare)
{
    platform::View *tray = m_window.shareReveal;
    KXScrollView *grid = m_window.gridPlaces().photoScrollView;
    const double lift = isOpen() ? -MainWindow::ShareTrayHeight : MainWindow::ShareTrayHeight;
    const QRectF trayEnd = tray->frame().translated(0, lift);
    const QRectF gridStart = grid->frame();
    const QRectF gridEnd(gridStart.x(), gridStart.y() + lift, gridStart.width(), gridStart.height() - lift);
    if (lift < 0)
        showProblem(QString());
    if (grid->isHiddenOrHasHiddenAncestor()) {
        // Not on screen: the tray and the grid take their places at once.
        tray->setFrame(trayEnd);
        grid->setFrame(gridEnd);
    } else {
        KXAnimationDictionary move;
        move.target = tray;
        move.startFrame = tray->frame();
        move.endFrame = trayEnd;
        move.curve = KXAnimation_CurveEaseInEaseOut;
        KXAnimationDictionary shrink;
        shrink.target = grid;
        shrink.startFrame = gridStart;
        shrink.endFrame = gridEnd;
        shrink.curve = KXAnimation_CurveEaseInEaseOut;
        shrink.documentViewBackgroundColor = QColor::fromRgbF(0.2, 0.2, 0.2);
        shrink.documentViewUpdateFrame = [](platform::View *document) {
            if (auto *photos = qobject_cast<MUPhotoView *>(document))
                photos->updateGridAndFrame();
        };
        KXAnimation(TraySlideDuration, {move, shrink}).animate();
    }
    if (closeAfterShare) {
        m_window.shareButton()->setState(0);
        empty();
    }
}

void ShareTray::empty()
{
    m_tags->clearTags();
    m_window.shareEmailAddresses->abortEditing();
    m_window.shareEmailAddresses->setRepresentedObjects({});
    showProblem(QString());
}

QStringList ShareTray::typedAddresses() const
{
    platform::TokenField *field = m_window.shareEmailAddresses;
    if (platform::FieldEditor *editor = field->currentEditor())
        return platform::TokenField::tokenize(editor->string(), field->tokenizingCharacterSet());
    return field->displayStrings();
}

void ShareTray::typeAddresses(const QStringList &addresses)
{
    platform::TokenField *field = m_window.shareEmailAddresses;
    if (!field->selectText() || !field->currentEditor()) {
        field->setRepresentedObjects(field->objectsForEditedText(addresses.join(QStringLiteral(", "))));
        return;
    }
    QLineEdit *line = field->currentEditor()->lineEdit();
    const QString text = addresses.join(QStringLiteral(", "));
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &release);
    }
}

void ShareTray::pressButton(int tag)
{
    platform::Button *button = tag == MainWindow::ShareSendTag ? m_window.shareSendButton : m_window.shareCancelButton;
    showProblem(m_controller.shareCloseButtons(tag, button->isEnabled(), typedAddresses()));
}

void ShareTray::showProblem(const QString &text)
{
    m_window.shareProblemText->setStringValue(text);
    m_window.shareProblemText->setHidden(text.isEmpty());
}

QString ShareTray::problem() const
{
    return m_window.shareProblemText->stringValue();
}
