/*
 * Runs the share tray: it connects the tray's views to the people list, the address delegate and
 * the ShareTrayHost, and slides the tray in and out under the photo grid. Button presses go to the
 * host, which answers with the text for the problem line. Closing from the host's side goes
 * through the registered closer to closeTray and on to the host's closeSharing. Whether the tray
 * is open is read from the panel's position, so nothing else has to be kept in step with it.
 */
#include "ShareTray.h"

#include "MainViewState.h"
#include "ShareTrayHost.h"

#include <EzView.h>
#include <FieldEditor.h>
#include <GenericTagDelegate.h>
#include <KXAnimation.h>
#include <KXBackgroundView.h>
#include <KXButton.h>
#include <KXPopUpButton.h>
#include <KXScrollView.h>
#include <MUPhotoView.h>
#include <ObjectManager.h>
#include <TokenField.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr double TraySlideDuration = 0.25;

} // namespace

// The photo tab must not be null, since it is dereferenced to build the views. The host is already
// called in here, for the quick-add titles and to register the closer, so it must be ready to
// answer by then.
ShareTray::ShareTray(ShareTrayHost &host, const MainViewState &views, platform::TokenFieldDelegate &contacts,
                     const Places &places)
    : m_host(host)
    , m_photoGrid(places.photoGrid)
    , m_shareButton(places.shareButton)
    , m_tags(std::make_unique<GenericTagDelegate>(views))
    , m_tokens(contacts)
    , m_views(*places.photoTab)
{
    m_views.emailField()->setDelegate(&m_tokens);
    wireTags();
    wireButtons();
    rebuildQuickAddMenu();
    // The quick-add menu lists the library's groups as they are.
    m_observations.push_back(ObjectManager::sharedManager().observe(
        ObjectManager::GroupsKey, [this](const platform::KeyValueChange &) { rebuildQuickAddMenu(); }));
}

// The observers go first so that no group change can rebuild the menu during teardown. The
// delegates are then detached from views that still exist, and the host's closer is replaced by an
// empty one because it captured `this`.
ShareTray::~ShareTray()
{
    // The window may have gone first (it does at the program's end).
    m_observations.clear();
    if (EzView *people = m_views.people())
        people->setTagDelegate(nullptr);
    if (platform::TokenField *field = m_views.emailField())
        field->setDelegate(nullptr);
    m_host.setShareTrayCloser({});
}

void ShareTray::wireTags()
{
    // The tray's view shows and changes the list of its people.
    m_views.people()->setTagDelegate(m_tags.get());
}

void ShareTray::wireButtons()
{
    platform::Button *shareButton = m_shareButton;
    shareButton->setAction([this, shareButton](platform::Control *) { m_host.shareSelectedPhotos(shareButton); });
    // Both buttons share one handler, which tells them apart by the sender's tag.
    for (int tag : {ShareCancelTag, ShareSendTag})
        m_views.button(tag)->setAction([this](platform::Control *sender) { pressButton(sender->tag()); });
    m_views.clearButton()->setHighlightOnMouseOver(true);
    m_views.clearButton()->setAction([this](platform::Control *) { m_tags->clearTags(); });
    // The host gets just the index, so its meaning rests on the order of the titles from
    // shareQuickAddValues.
    m_views.quickAddButton()->setAction([this](platform::Control *sender) {
        m_host.shareQuickAdd(static_cast<platform::PopUpButton *>(sender)->indexOfSelectedItem());
    });
    m_host.setShareTrayCloser([this] { closeTray(); });
}

// Does nothing on a closed tray, so a repeated call can't set off another close.
void ShareTray::closeTray()
{
    if (isOpen())
        m_host.closeSharing();
}

void ShareTray::rebuildQuickAddMenu()
{
    KXPopUpButton *button = m_views.quickAddButton();
    // Cleared first, as the titles are added and would otherwise double at each group change.
    button->removeAllItems();
    button->addItemsWithTitles(m_host.shareQuickAddValues());
    button->awakeFromNib();
}

// The panel's y is -200 when closed and 0 when open, so the sign is enough.
bool ShareTray::isOpen() const
{
    return m_views.panel()->frame().y() >= 0;
}

// Moves the tray by its height and resizes the grid by the same amount, keeping the grid's y plus
// height constant. A grid at y 0 and 600 high goes to y 200 and 400 high on opening, and back on
// closing. Without closeAfterShare the people and addresses stay for the next opening.
void ShareTray::toggle(bool closeAfterShare)
{
    platform::View *tray = m_views.panel();
    KXScrollView *grid = m_photoGrid;
    const double lift = isOpen() ? -ShareTrayHeight : ShareTrayHeight;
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
        // A document view that is not a photo grid fails the cast and is left alone.
        shrink.documentViewUpdateFrame = [](platform::View *document) {
            if (auto *photos = qobject_cast<MUPhotoView *>(document))
                photos->updateGridAndFrame();
        };
        KXAnimation(TraySlideDuration, {move, shrink}).animate();
    }
    if (closeAfterShare) {
        // The share button is switched off here because the tray may have been closed by something
        // other than a click on it.
        m_shareButton->setState(0);
        empty();
    }
}

void ShareTray::empty()
{
    m_tags->clearTags();
    // Editing ends before the tokens are cleared, since typedAddresses prefers the text of an open
    // editor to the field's tokens.
    m_views.emailField()->abortEditing();
    m_views.emailField()->setRepresentedObjects({});
    showProblem(QString());
}

// While the field is being edited its latest text is in the editor, so that text is split with the
// field's own separators; otherwise the finished tokens are returned.
QStringList ShareTray::typedAddresses() const
{
    platform::TokenField *field = m_views.emailField();
    if (platform::FieldEditor *editor = field->currentEditor())
        return platform::TokenField::tokenize(editor->string(), field->tokenizingCharacterSet());
    return field->displayStrings();
}

void ShareTray::typeAddresses(const QStringList &addresses)
{
    platform::TokenField *field = m_views.emailField();
    // If the field can't be brought into editing there is no line to type into, so the addresses
    // are set directly as tokens.
    if (!field->selectText() || !field->currentEditor()) {
        field->setRepresentedObjects(field->objectsForEditedText(addresses.join(QStringLiteral(", "))));
        return;
    }
    QLineEdit *line = field->currentEditor()->lineEdit();
    const QString text = addresses.join(QStringLiteral(", "));
    for (const QChar c : text) {
        // The key code is 0 because the line edit takes the character from the event's text.
        // sendEvent delivers at once, so the events can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &release);
    }
}

void ShareTray::pressButton(int tag)
{
    platform::Button *button = m_views.button(tag);
    // The addresses are collected before the host runs, as it may close and empty the tray. The
    // host also gets the enabled state and decides what a press on a disabled button means.
    showProblem(m_host.shareCloseButtons(tag, button->isEnabled(), typedAddresses()));
}

void ShareTray::showProblem(const QString &text)
{
    platform::TextField *line = m_views.problemLine();
    line->setStringValue(text);
    line->setHidden(text.isEmpty());
}

QString ShareTray::problem() const
{
    return m_views.problemLine()->stringValue();
}
