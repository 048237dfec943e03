#include "KXHUDWindow.h"

#include "HUDComboBox.h"
#include "HUDPathAdditions.h"
#include "HUDTextField.h"

#include <Application.h>
#include <AttributedString.h>
#include <Button.h>
#include <FieldEditor.h>
#include <GraphicsContext.h>
#include <KXImageAdditions.h>
#include <Screen.h>
#include <TokenField.h>
#include <platform/ui/Event.h>

#include <QFontMetricsF>
#include <QLineEdit>

#include <cmath>
#include <typeinfo>

using platform::CompositingOperation;
using platform::GraphicsContext;

namespace {

double t(double v)
{
    return std::trunc(v);
}

// The body: rounded bottom corners, square top ones, h high.
QPainterPath bodyPath(double w, double h)
{
    const double r = KXHUDWindow::CornerRadius;
    QPainterPath path;
    path.moveTo(t(w / 2), 0);
    path.lineTo(t(w) - r, 0);
    appendArcFromPoint(path, QPointF(t(w), 0), QPointF(t(w), r), r);
    path.lineTo(t(w), t(h));
    path.lineTo(0, t(h));
    path.lineTo(0, r);
    appendArcFromPoint(path, QPointF(0, 0), QPointF(r, 0), r);
    path.closeSubpath();
    return path;
}

// The upper half of the title bar: square at the bottom, rounded at the top.
QPainterPath upperBandPath(double w, double h)
{
    const double r = KXHUDWindow::CornerRadius;
    const double bottom = t(h - KXHUDWindow::TitlebarHeight / 2);
    QPainterPath path;
    path.moveTo(0, bottom);
    path.lineTo(t(w), bottom);
    path.lineTo(t(w), t(h) - r);
    appendArcFromPoint(path, QPointF(t(w), t(h)), QPointF(t(w) - r, t(h)), r);
    path.lineTo(r, t(h));
    appendArcFromPoint(path, QPointF(0, t(h)), QPointF(0, t(h) - r), r);
    path.closeSubpath();
    return path;
}

void stroke(GraphicsContext &context, const QPainterPath &path, const QColor &colour)
{
    context.setStrokeColor(colour);
    context.strokePath(path, 1.0);
}

// The title, centred in the band and cut at the tail, once in black one point right and down, then
// in white.
void drawTitle(const QString &title, double w, double h)
{
    if (title.isEmpty())
        return;
    platform::TextAttributes attributes;
    attributes.font = platform::Font::systemFontOfSize(11); // the small control size
    attributes.alignment = Qt::AlignHCenter;
    const double textHeight = platform::AttributedString(title, attributes).size().height();
    const double band = KXHUDWindow::TitlebarHeight;
    const double inset = (band - textHeight) / 2;
    const QRectF rect(band, h - band + inset, w - 2 * band, band - 2 * inset);
    const QFontMetricsF metrics(attributes.font.qfont());
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0.0, rect.width()));
    attributes.foregroundColor = Qt::black;
    platform::AttributedString(shown, attributes).drawInRect(rect.translated(1, -1));
    attributes.foregroundColor = Qt::white;
    platform::AttributedString(shown, attributes).drawInRect(rect);
}

} // namespace

KXHUDWindow::KXHUDWindow(const QRectF &contentRect, unsigned styleMask)
    : Window(contentRect, styleMask)
{
    commonInit();
}

KXHUDWindow::~KXHUDWindow() = default;

void KXHUDWindow::commonInit()
{
    m_displayTitle = true;
    m_draggable = true;
    m_windowColor = QColor::fromRgbF(0, 0, 0, 0.9);
    m_titlebarDarkColor = QColor::fromRgbF(0.25, 0.25, 0.25, 1.0);
    m_titlebarLightColor = QColor::fromRgbF(0.3, 0.3, 0.3, 1.0);
    m_outlineColor = QColor::fromRgbF(1, 1, 1, 0.8);
    m_shouldRedoInitials = true;
    m_shouldDrag = true;
    m_hudFont = platform::Font::fontWithName(QStringLiteral("LucidaGrande"), 12);
    setAlphaValue(1.0);
    setOpaque(false);
    setHasShadow(false);
    setWindowKind(PanelWindowKind);
    setShapedByBackground(true);
    setMovableByWindowBackground(false);
    setBackgroundPattern(createHUDBackground());
    connect(this, &Window::didResize, this, [this] { windowDidResize(); });
}

void KXHUDWindow::addCloseWidget()
{
    platform::View *content = contentView();
    auto *button = new platform::Button(QRectF(3, content->frame().height() - 16, 13, 13));
    button->setAutoresizingMask(platform::View::ViewMaxXMargin | platform::View::ViewMinYMargin);
    button->setBezelStyle(platform::RoundedBezelStyle);
    button->setButtonType(platform::MomentaryChangeButton);
    button->setBordered(false);
    button->setImage(imageWithName(QStringLiteral("HUDButtonClose")));
    button->setTitle(QString());
    button->setImagePosition(platform::ImageBelow);
    button->setTag(CloseWidgetTag);
    if (auto *target = dynamic_cast<KXHUDWindowCloseTarget *>(delegate())) {
        button->setTarget(target);
        button->setAction([](platform::Control *sender) {
            if (auto *closer = dynamic_cast<KXHUDWindowCloseTarget *>(sender->target()))
                closer->close(sender);
        });
    }
    content->addSubview(button);
}

// --- The look

QImage KXHUDWindow::createHUDBackground() const
{
    return createHUDBackgroundUsingFrame(frame());
}

QImage KXHUDWindow::createHUDBackgroundUsingFrame(const QRectF &frame) const
{
    const double w = frame.width(), h = frame.height();
    QImage image(std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    GraphicsContext context(&image, false);
    GraphicsContext::saveGraphicsState();
    GraphicsContext::setCurrentContext(&context);

    const double bodyHeight = m_displayTitle ? h - TitlebarHeight : h;
    const QPainterPath body = bodyPath(w, bodyHeight);
    context.setFillColor(m_windowColor);
    context.fillPath(body);
    if (m_displayTitle) {
        context.setFillColor(m_titlebarDarkColor);
        context.fillRect(QRectF(QPointF(0, t(h - TitlebarHeight)), QPointF(t(w), t(h - TitlebarHeight / 2))));
        context.setFillColor(m_titlebarLightColor);
        context.fillPath(upperBandPath(w, h));
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, t(w), t(h)), CornerRadius, CornerRadius);
        stroke(context, outline, m_outlineColor);
        drawTitle(title(), w, h);
    } else {
        stroke(context, body, m_outlineColor);
    }
    if (m_draggable) {
        const platform::Image grip = imageWithName(QStringLiteral("window_resize"));
        if (!grip.isNull())
            grip.drawAtPoint(QPointF(w - 20, 5), QRectF(), CompositingOperation::SourceOver, 1.0);
    }
    GraphicsContext::restoreGraphicsState();
    return image;
}

void KXHUDWindow::windowDidResize()
{
    setBackgroundPattern(createHUDBackground());
    display();
}

void KXHUDWindow::setFrame(const QRectF &frame, bool display, bool animate)
{
    setBackgroundPattern(createHUDBackgroundUsingFrame(frame));
    Window::setFrame(frame, display, animate);
}

void KXHUDWindow::setTitle(const QString &title)
{
    setWindowTitle(title);
    windowDidResize();
}

void KXHUDWindow::setDisplayTitle(bool flag)
{
    m_displayTitle = flag;
    windowDidResize();
}

void KXHUDWindow::setDraggable(bool flag)
{
    m_draggable = flag;
    windowDidResize();
}

// --- The field editor

platform::FieldEditor *KXHUDWindow::fieldEditor(bool create, platform::View *object)
{
    if (dynamic_cast<platform::TokenField *>(object)) {
        platform::FieldEditor *standard = platform::FieldEditor::forWindow(this);
        if (standard && standard->lineEdit())
            // Light text on the dark field the token field draws, whatever look the editor had before.
            standard->lineEdit()->setStyleSheet(
                QStringLiteral("QLineEdit { color: white; background: rgb(43, 43, 43); border: none;"
                               " selection-color: white; selection-background-color: rgb(90, 90, 90); }"));
        return standard;
    }
    if (!create || m_fieldEditor) {
        if (!m_fieldEditor)
            return nullptr;
        m_fieldEditor->applyLook();
        return m_fieldEditor->editor();
    }
    if (!dynamic_cast<platform::TextField *>(object))
        return nullptr;
    // The first field decides the inset for the window's life.
    QSizeF inset;
    if (typeid(*object) == typeid(HUDTextField))
        inset = QSizeF(3, -2);
    else if (typeid(*object) == typeid(HUDComboBox))
        inset = QSizeF(3, -1);
    m_fieldEditor = std::make_unique<HUDTextView>(platform::FieldEditor::forWindow(this), inset);
    m_fieldEditor->setFontSize(12);
    m_fieldEditor->applyLook();
    return m_fieldEditor->editor();
}

void KXHUDWindow::endEditingFor(platform::View *object)
{
    if (!dynamic_cast<platform::TextField *>(object) || !m_fieldEditor || !m_fieldEditor->editor())
        return;
    platform::FieldEditor *editor = m_fieldEditor->editor();
    if (editor->isEditing() && !editor->endEditing())
        return;
    editor->setString(QString());
}

void KXHUDWindow::prepareFieldEditorFor(platform::View *control)
{
    if (auto *hud = dynamic_cast<KXHUDWindow *>(control ? control->window() : nullptr))
        hud->fieldEditor(true, control);
}

// --- Moving and resizing

void KXHUDWindow::mouseDragged(const platform::Event &event)
{
    if (m_shouldRedoInitials) {
        m_shouldRedoInitials = false;
        m_initialLoc = event.locationInWindow();
        m_initialLocOnScreen = convertBaseToScreen(m_initialLoc);
        m_initialFrame = frame();
        // Only points strictly inside the grip's corner resize.
        m_shouldDrag = !(m_initialLoc.x() > m_initialFrame.width() - GripSize && m_initialLoc.y() < GripSize);
        m_screenFrame = platform::Screen::mainScreen().frame();
        m_windowFrame = frame();
        m_windowMinY = m_windowFrame.y() + m_windowFrame.height() - minSize().height();
    }
    if (!m_draggable)
        return;
    if (m_shouldDrag)
        moveTo();
    else
        resizeTo(event);
}

void KXHUDWindow::mouseUp(const platform::Event &)
{
    m_shouldRedoInitials = true;
}

// The top edge stays put; the height and the width stop at the minimum size.
void KXHUDWindow::resizeTo(const platform::Event &event)
{
    const QPointF mouse = platform::Application::shared().mouseLocation();
    m_currentLoc = event.locationInWindow();
    const double dy = mouse.y() - m_initialLocOnScreen.y();
    const double height = m_initialFrame.height() - dy;
    if (height >= minSize().height() + 1) {
        m_windowFrame.setY(m_initialFrame.y() + dy);
        m_windowFrame.setHeight(height);
    } else {
        m_windowFrame.setY(m_windowMinY);
        m_windowFrame.setHeight(minSize().height());
    }
    const double width = m_currentLoc.x() - m_initialLoc.x() + m_initialFrame.width();
    m_windowFrame.setWidth(std::max(width, minSize().width()));
    setFrame(m_windowFrame, true, false);
}

// Only the top of the main screen stops the window.
void KXHUDWindow::moveTo()
{
    m_currentLoc = platform::Application::shared().mouseLocation();
    QPointF origin = m_currentLoc - m_initialLoc;
    const double top = m_screenFrame.y() + m_screenFrame.height();
    if (origin.y() + frame().height() > top)
        origin.setY(top - frame().height());
    setFrameOrigin(origin);
}
