/*
 * Draws the bar's background and breadcrumb text and turns clicks in its left 150 units into
 * navigation calls on KXShellHooks. One state number ties the parts together: setControls builds
 * the table of controls for each state, and the texts, icons and click handlers branch on the same
 * number. setControls has to come before orientButtons, which hides all controls and then lays out
 * those of the current state. A new state only asks for a redraw, so orientButtons must follow
 * when the controls differ. Drawing relies on the m_firstControl and m_showButtons that
 * orientButtons leaves behind.
 */
#include "KXBreadCrumbView.h"

#include "KXRatingView.h"
#include "KXShellHooks.h"

#include <AttributedString.h>
#include <Control.h>
#include <GraphicsContext.h>
#include <Image.h>
#include <platform/ui/Event.h>

#include <QCoreApplication>
#include <QFontMetricsF>

#include <cmath>

namespace {

QImage named(const char *name)
{
    return platform::Image::imageNamed(QString::fromLatin1(name)).toQImage();
}

platform::TextAttributes crumbAttributes()
{
    platform::TextAttributes attributes;
    attributes.font = platform::Font::boldSystemFontOfSize(14);
    attributes.foregroundColor = Qt::white;
    return attributes;
}

// A control draws itself dimmed and ignores clicks by its own enabled state; another view by the widget's.
void setControlEnabled(platform::View *view, bool enabled)
{
    if (auto *control = qobject_cast<platform::Control *>(view))
        control->setEnabled(enabled);
    else
        view->setEnabled(enabled);
}

} // namespace

KXBreadCrumbView::KXBreadCrumbView(const QRectF &frame)
    : platform::View(frame)
    , m_leftImage(named("background_phoobar_left"))
    , m_middleImage(named("background_phoobar_middle"))
    , m_rightImage(named("background_phoobar_right"))
{ }

void KXBreadCrumbView::setControls(const Controls &c)
{
    m_controls = c;
    // The lists run from left to right; orientButtons walks them backwards, starting at the bar's
    // right edge.
    const QList<platform::View *> photoControls
        = {c.playSlideShowButton, c.fullScreenButton, c.showFacesButton, c.separator,
           c.ratingView,          c.rotateButton,     c.trashButton};
    m_stateActions = {{0, photoControls},
                      {1, photoControls},
                      {2, {c.taggingProgressBar, c.separator, c.trashButton}},
                      {3, {c.taggingProgressBar, c.separator, c.trashButton, c.leftButton, c.rightButton}},
                      {4, {c.emptyTrashButton}},
                      {5, {}},
                      {6, {}},
                      {7, photoControls},
                      {8, photoControls},
                      {9, {}}};
    // Controls left null are dropped here, so orientButtons can use the entries without testing
    // them.
    for (QList<platform::View *> &list : m_stateActions)
        list.removeAll(nullptr);
}

// Includes editButton, which is in no state's list, so the bar hides it and never shows it.
QList<platform::View *> KXBreadCrumbView::allControls() const
{
    const Controls &c = m_controls;
    QList<platform::View *> list = {c.rotateButton,       c.trashButton,      c.showFacesButton,     c.separator,
                                    c.taggingProgressBar, c.fullScreenButton, c.playSlideShowButton, c.editButton,
                                    c.leftButton,         c.rightButton,      c.emptyTrashButton,    c.ratingView};
    list.removeAll(nullptr);
    return list;
}

void KXBreadCrumbView::awakeFromNib()
{
    setFrameOrigin(QPointF(-1000, -1000));
    for (platform::View *control : allControls())
        control->setHidden(true);
}

void KXBreadCrumbView::setCurrentState(int state)
{
    // Callers may pass the plain state: during a search 1 is stored as 8, while 2, 3, 4 and 6 stay
    // as they are.
    if (KXShellHooks::current().isSearching()) {
        if (state == 0)
            state = 7;
        else if (state == 1)
            state = 8;
        else if (state == 5)
            state = 9;
    }
    m_currentState = state;
    setNeedsDisplay(true);
}

void KXBreadCrumbView::searchStringChanged()
{
    // The search variants share their base state's controls, so no new layout is needed.
    static const QMap<int, int> base = {{7, 0}, {8, 1}, {9, 5}};
    // Going back to the base state lets setCurrentState decide afresh: 8 becomes 1, which is
    // stored as 1 once the search has ended, or as 8 again while it goes on.
    setCurrentState(base.value(m_currentState, m_currentState));
}

// Starts with all controls hidden, so those of the previous state cannot stay visible. Views that
// check their content show buttons only when they have some, the trash view shows them regardless,
// and any other view shows none.
void KXBreadCrumbView::orientButtons()
{
    m_showButtons = false;
    for (platform::View *control : allControls())
        control->setHidden(true);
    KXShellHooks &shell = KXShellHooks::current();
    const bool checksContent
        = shell.isPhotoView() || shell.isBoxView() || shell.isSingleImageView() || shell.isTaggerView();
    if (checksContent) {
        if (m_controls.trashButton)
            setControlEnabled(m_controls.trashButton, shell.trashButtonEnabled());
        if (shell.isPhotoView() && m_controls.rotateButton)
            setControlEnabled(m_controls.rotateButton, shell.rotateButtonEnabled());
        m_showButtons = shell.activeViewHasContent();
    } else if (shell.isTrashView()) {
        m_showButtons = true;
    }
    const QList<platform::View *> list = m_stateActions.value(m_currentState);
    if (m_showButtons) {
        // total is the distance from the bar's right edge to the left edge of the control being
        // placed. In a bar 800 wide, a last control of 30 gets total 40 and x 760; a control of 50
        // before it gets total 95 and x 705, ending 5 short of its neighbour.
        double total = 5;
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            platform::View *control = *it;
            const QSizeF size = control->frame().size();
            total += 5 + size.width();
            control->setHidden(false);
            double x = frame().width() - total;
            const double y = control == m_controls.separator ? 0 : std::trunc((frame().height() - size.height()) / 2);
            // The previous button stands directly against the next one.
            if (control == m_controls.leftButton) {
                // With the next button at x 760 and a previous button 30 wide, x moves from 725 to
                // 730. total drops from 75 to 70 as well, so that the control further left keeps
                // its gap of 5.
                x += 5;
                total -= 5;
            }
            control->setFrame(QRectF(QPointF(x, y), size));
        }
    }
    // The leftmost control limits the second text in drawBreadCrumbPath; it is recorded even when
    // the buttons stay hidden.
    m_firstControl = list.isEmpty() ? nullptr : list.first();
    auto *rating = qobject_cast<KXRatingView *>(m_controls.ratingView);
    if (rating && !rating->isHidden())
        rating->updateVisibleRating();
}

bool KXBreadCrumbView::hasBackCrumb(int state)
{
    return state == 1 || state == 3 || (state >= 5 && state <= 9);
}

// An unknown state, including the initial -1, gives an empty text, which makes drawBreadCrumbPath
// draw nothing.
QString KXBreadCrumbView::crumbText(int state)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("KXBreadCrumbView", text); };
    switch (state) {
    case 0:
        return tr("Photos");
    case 1:
    case 5:
    case 7:
        return tr("Back to Photos");
    case 2:
        return tr("Tagger");
    case 3:
    case 6:
        return tr("Back to Tagger");
    case 4:
        return tr("Trash");
    case 8:
    case 9:
        return tr("Back to Search");
    default:
        return QString();
    }
}

bool KXBreadCrumbView::insideBackCrumb(const platform::Event &event) const
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const QRectF b = bounds();
    return mouseInRect(point, QRectF(b.x(), b.y(), BackCrumbWidth, b.height()), isFlipped());
}

void KXBreadCrumbView::mouseDown(const platform::Event &event)
{
    m_startedInsideBackButton = m_hovered || insideBackCrumb(event);
}

void KXBreadCrumbView::mouseUp(const platform::Event &event)
{
    if (m_startedInsideBackButton && (m_hovered || insideBackCrumb(event))) {
        // Cleared before the shell is called, so a redraw caused by the change of view shows no
        // leftover glow.
        m_hovered = false;
        KXShellHooks &shell = KXShellHooks::current();
        switch (m_currentState) {
        case 1:
        case 5:
        case 8:
        case 9:
            shell.showPhotoGridView();
            break;
        case 7:
            shell.clearSearch();
            break;
        case 3:
        case 6:
            shell.showBoxGridView();
            break;
        default:
            break;
        }
    }
    m_startedInsideBackButton = false;
}

void KXBreadCrumbView::mouseEntered(const platform::Event &)
{
    m_hovered = true;
    display();
}

void KXBreadCrumbView::mouseExited(const platform::Event &)
{
    m_hovered = false;
    display();
}

void KXBreadCrumbView::resetCursorRects()
{
    // Removing the old rectangle first keeps at most one installed through repeated calls; a state
    // without a back crumb ends up with none.
    if (m_trackingRect > 0) {
        removeTrackingRect(m_trackingRect);
        m_trackingRect = 0;
    }
    if (hasBackCrumb(m_currentState)) {
        const QRectF b = bounds();
        m_trackingRect = addTrackingRect(QRectF(b.x(), b.y(), BackCrumbWidth, b.height()), this, QVariant(), false);
    }
}

void KXBreadCrumbView::trashClicked()
{
    KXShellHooks &shell = KXShellHooks::current();
    if (m_currentState == 0 || m_currentState == 2 || m_currentState == 7)
        shell.deleteBackward();
    else if (m_currentState == 1 || m_currentState == 3 || m_currentState == 8)
        shell.deletePhoto();
}

void KXBreadCrumbView::leftClicked()
{
    if (m_currentState == 3)
        KXShellHooks::current().filmstripStep(false);
}

void KXBreadCrumbView::rightClicked()
{
    if (m_currentState == 3)
        KXShellHooks::current().filmstripStep(true);
}

void KXBreadCrumbView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        return;
    using Op = platform::CompositingOperation;
    context->saveState();
    const QRectF b = bounds();
    if (!m_leftImage.isNull())
        context->drawImage(m_leftImage, false, QRectF(QPointF(0, 0), m_leftImage.size()), QRectF(), Op::SourceOver,
                           1.0);
    if (!m_rightImage.isNull())
        context->drawImage(m_rightImage, false,
                           QRectF(QPointF(b.width() - m_rightImage.width(), 0), m_rightImage.size()), QRectF(),
                           Op::SourceOver, 1.0);
    // The middle fills the space between the caps: 780 wide from x 10 in a bar of 800 with caps of
    // 10. A missing cap counts as width 0.
    if (!m_middleImage.isNull())
        context->drawImage(
            m_middleImage, false,
            QRectF(m_leftImage.width(), 0, b.width() - m_leftImage.width() - m_rightImage.width(), b.height()),
            QRectF(), Op::SourceOver, 1.0);
    drawBreadCrumbPath();
    context->restoreState();
}

void KXBreadCrumbView::drawBreadCrumbPath()
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    using Op = platform::CompositingOperation;
    const int s = m_currentState;
    const QString text = crumbText(s);
    if (text.isEmpty())
        return;
    const QImage icon = s == 4 ? QImage() : named(s == 2 || s == 3 || s == 6 ? "tagger_icon" : "photos_icon");
    platform::TextAttributes attributes = crumbAttributes();

    // The shadow, the shift and the squeeze last until restoreState, so the divider and the second
    // text are drawn without them.
    context->saveState();
    const bool glow = m_hovered && hasBackCrumb(s);
    context->setShadow(glow ? platform::Shadow {Qt::red, QSizeF(0, 0), 10}
                            : platform::Shadow {Qt::black, QSizeF(0, -1), 0});
    if (!icon.isNull())
        context->drawImage(icon, false, QRectF(QPointF(10, 11), icon.size()), QRectF(), Op::SourceOver, 1.0);
    const QSizeF textSize = platform::AttributedString(text, attributes).size();
    // A back crumb that would run into the divider is drawn a little narrower, never cut.
    constexpr double DividerX = 150.0, TextX = 40.0, Gap = 6.0;
    // The room is 150 - 40 - 6 = 104, so a back crumb 130 wide is scaled by 0.8. Translating
    // before scaling keeps the text's left edge at x 40.
    const double room = DividerX - TextX - Gap;
    context->translate(TextX, 13);
    if ((s == 7 || hasBackCrumb(s)) && textSize.width() > room)
        context->scale(room / textSize.width(), 1.0);
    context->drawText(text, attributes, QRectF(QPointF(0, 0), textSize));
    context->restoreState();

    // Falls back to the bar's full width when the state has no controls or the first one has been
    // deleted.
    const double limitBase = m_firstControl ? m_firstControl->frame().x() : bounds().width();
    QString second;
    if (s == 7)
        second = tr("Search Results");
    else if (hasBackCrumb(s) && m_showButtons) {
        second = KXShellHooks::current().singlePhotoName();
        if (second.isEmpty())
            second = tr("Untitled");
    }
    if (s == 7 || hasBackCrumb(s)) {
        const QImage divider = named("phoobar_arrow_divider");
        if (!divider.isNull())
            context->drawImage(divider, false, QRectF(QPointF(150, 0), divider.size()), QRectF(), Op::SourceOver, 1.0);
    }
    if (second.isEmpty())
        return;
    // For a single photo with the first control at x 500 this gives 305, so the name starting at
    // 175 ends by 480, 20 before the control. A narrow bar can make the value negative, hence the
    // lower limit of 0 below.
    const double width = std::floor(limitBase - (s == 7 ? 135 : 195));
    const QString shown
        = QFontMetricsF(attributes.font.qfont()).elidedText(second, Qt::ElideRight, std::max(0.0, width));
    const QSizeF size = platform::AttributedString(shown, attributes).size();
    context->drawText(shown, attributes, QRectF(QPointF(175, 13), size));
}
