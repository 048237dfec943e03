#include "KXAlertBarView.h"

#include "AttributedString.h"
#include "GraphicsContext.h"
#include "KXAlertBar.h"
#include "KXAlertBarButton.h"
#include "KXAlertBarTextField.h"
#include "KXViewShadowView.h"

#include <cmath>

namespace {

const QColor kStatusColor = QColor::fromRgbF(0, 94 / 255.0, 182 / 255.0);
const QColor kSuccessColor = QColor::fromRgbF(59 / 255.0, 171 / 255.0, 0);
const QColor kUndoColor = QColor::fromRgbF(220 / 255.0, 100 / 255.0, 0);
const QColor kFailureColor = QColor::fromRgbF(180 / 255.0, 0, 6 / 255.0);
const QColor kWhiteOverlayColor = QColor::fromRgbF(1, 1, 1, 0.11);
const QColor kProgressFadeStartColor = QColor::fromRgbF(0, 0, 0, 0);
const QColor kProgressFadeEndColor = QColor::fromRgbF(0, 0, 0, 0.4);
const QColor kGradientStartColor = QColor::fromRgbF(1, 1, 1, 1);
const QColor kGradientEndColor = QColor::fromRgbF(1, 1, 1, 0);
const QColor kLipWhiteColor = QColor::fromRgbF(1, 1, 1, 0.15);
const QColor kLipBlackColor = QColor::fromRgbF(0, 0, 0, 0.35);
constexpr int kProgressFadeWidth = 40;

const platform::TextAttributes &messageAttributes()
{
    static const platform::TextAttributes attributes = [] {
        platform::TextAttributes a;
        a.font = platform::Font::boldSystemFontOfSize(16.0);
        a.foregroundColor = Qt::white;
        a.shadow = platform::Shadow {QColor::fromRgbF(0, 0, 0, 0.5), QSizeF(1.1, -1.1), 0.0};
        return a;
    }();
    return attributes;
}

// A gradient image drawn pixel row by row (or column by column) from one colour to another, so the
// first and last rows hold exactly the two colours.
platform::Image gradientImage(int width, int height, bool vertical, const QColor &from, const QColor &to)
{
    QImage pixels(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    const int steps = vertical ? pixels.height() : pixels.width();
    for (int i = 0; i < steps; ++i) {
        const double t = steps > 1 ? double(i) / (steps - 1) : 0.0;
        const QColor c = QColor::fromRgbF(
            from.redF() + t * (to.redF() - from.redF()), from.greenF() + t * (to.greenF() - from.greenF()),
            from.blueF() + t * (to.blueF() - from.blueF()), from.alphaF() + t * (to.alphaF() - from.alphaF()));
        if (vertical) {
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixelColor(x, i, c);
        } else {
            for (int y = 0; y < pixels.height(); ++y)
                pixels.setPixelColor(i, y, c);
        }
    }
    return platform::Image::fromQImage(pixels);
}

} // namespace

KXAlertBarView::KXAlertBarView(const QRectF &frame)
    : View(frame)
    , m_textField(new KXAlertBarTextField(QRectF(0, 0, 100, 22)))
    , m_buttonOne(new KXAlertBarButton(QRectF(0, 0, 80, 20)))
    , m_buttonTwo(new KXAlertBarButton(QRectF(0, 0, 80, 20)))
    , m_shadowView(KXViewShadowView::horizontalShadow(QSizeF(frame.width(), kShadowHeight), 0.0f, false))
{
    m_backgroundGradient = backgroundGradientImage();
    m_progressFade = progressFadeImage();
    setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
    addSubview(m_textField);
    addSubview(m_buttonOne);
    addSubview(m_buttonTwo);
    m_buttonOne->setHidden(true);
    m_buttonTwo->setHidden(true);
    m_buttonOne->setAction([this] {
        if (m_alertBar)
            m_alertBar->buttonOneWasPressed();
    });
    m_buttonTwo->setAction([this] {
        if (m_alertBar)
            m_alertBar->buttonTwoWasPressed();
    });
}

KXAlertBarView::~KXAlertBarView()
{
    // The shadow is the view's own even while the bar has it in a window.
    delete m_shadowView.data();
}

void KXAlertBarView::setProgress(float progress)
{
    m_progress = std::fabs(progress);
}

QString KXAlertBarView::text() const
{
    return m_textField->stringValue();
}
QString KXAlertBarView::buttonOneTitle() const
{
    return m_buttonOne->title();
}
QString KXAlertBarView::buttonTwoTitle() const
{
    return m_buttonTwo->title();
}

void KXAlertBarView::setText(const QString &text)
{
    m_textField->setAttributedStringValue(platform::AttributedString(text, messageAttributes()));
    // An open bar whose text changes (a count that grows) keeps its text beside its buttons, never over them.
    if (m_alertBar && m_alertBar->isOpen()) {
        sizeControls();
        positionControls();
    }
}

static void setButtonTitle(KXAlertBarButton *button, const QString &title)
{
    if (title.isNull()) {
        button->setHidden(true);
        return;
    }
    button->setTitle(title);
    button->setHidden(false);
}

void KXAlertBarView::setButtonOneTitle(const QString &title)
{
    setButtonTitle(m_buttonOne, title);
}
void KXAlertBarView::setButtonTwoTitle(const QString &title)
{
    setButtonTitle(m_buttonTwo, title);
}

void KXAlertBarView::willOpen()
{
    sizeControls();
    positionControls();
}

void KXAlertBarView::didOpen()
{
    setPostsFrameChangedNotifications(true);
    QObject::disconnect(m_frameObservation);
    m_frameObservation = connect(this, &View::frameDidChange, this, [this] { positionControls(); });
}

void KXAlertBarView::willClose()
{
    setPostsFrameChangedNotifications(false);
    QObject::disconnect(m_frameObservation);
}

void KXAlertBarView::sizeControls()
{
    for (KXAlertBarButton *button : {m_buttonOne, m_buttonTwo}) {
        if (button->isHidden())
            continue;
        button->sizeToFit();
        button->setFrameSize(QSizeF(button->frame().width() + kButtonExtraWidth, button->frame().height()));
    }
    fitText();
    m_shadowView->updateWidth(float(frame().width()));
    m_shadowView->setAutoresizingMask(autoresizingMask());
}

void KXAlertBarView::fitText()
{
    // The text takes what the buttons leave of the bar's width, less a margin at each end: a longer text is cut,
    // never wider than the window.
    qreal room = frame().width() - 2 * kControlSpacing;
    for (const KXAlertBarButton *button : {m_buttonOne, m_buttonTwo})
        if (!button->isHidden())
            room -= button->frame().width() + kControlSpacing;
    m_textField->setMaximumWidth(std::max<qreal>(room, 1.0));
    const qreal textHeight = m_textField->frame().height();
    m_textField->sizeToFit();
    m_textField->setFrameSize(QSizeF(m_textField->frame().width(), textHeight));
}

void KXAlertBarView::positionControls()
{
    fitText();
    const qreal width = frame().width();
    const qreal height = bounds().height();
    const QSizeF text = m_textField->frame().size();
    const bool oneShown = !m_buttonOne->isHidden();
    const bool twoShown = !m_buttonTwo->isHidden();
    qreal total = text.width();
    if (oneShown || twoShown)
        total += kControlSpacing;
    if (oneShown)
        total += m_buttonOne->frame().width();
    if (twoShown)
        total += m_buttonTwo->frame().width();
    if (oneShown && twoShown)
        total += kControlSpacing;
    const QPointF textOrigin(std::floor((width - total) * 0.5), std::floor((height - text.height()) * 0.5) - 1.0);
    m_textField->setFrameOrigin(textOrigin);
    if (!oneShown && !twoShown)
        return;
    const qreal buttonX = textOrigin.x() + text.width() + kControlSpacing;
    const qreal buttonHeight = oneShown ? m_buttonOne->frame().height() : m_buttonTwo->frame().height();
    const qreal buttonY = std::floor((height - buttonHeight) * 0.5);
    if (oneShown && twoShown) {
        m_buttonTwo->setFrameOrigin(QPointF(buttonX, buttonY));
        m_buttonOne->setFrameOrigin(QPointF(buttonX + m_buttonTwo->frame().width() + kControlSpacing, buttonY));
    } else {
        (oneShown ? m_buttonOne : m_buttonTwo)->setFrameOrigin(QPointF(buttonX, buttonY));
    }
}

platform::Image KXAlertBarView::backgroundGradientImage() const
{
    // Row 0 of the pixels is the top row: white there, transparent at the bottom.
    return gradientImage(1, int(frame().height()), true, kGradientStartColor, kGradientEndColor);
}

platform::Image KXAlertBarView::progressFadeImage() const
{
    return gradientImage(kProgressFadeWidth, int(frame().height()), false, kProgressFadeStartColor,
                         kProgressFadeEndColor);
}

QColor KXAlertBarView::colorForType(int type)
{
    switch (type) {
    case Success:
        return kSuccessColor;
    case Failure:
        return kFailureColor;
    case Undo:
        return kUndoColor;
    default:
        return kStatusColor;
    }
}

void KXAlertBarView::drawRect(const QRectF &)
{
    auto *context = platform::GraphicsContext::currentContext();
    const qreal w = bounds().width();
    const qreal h = bounds().height();
    const qreal fadeWidth = m_progressFade.size().width();
    const qreal progressX = std::floor((w + fadeWidth) * m_progress) - fadeWidth;

    context->setFillColor(colorForType(m_type));
    context->fillRect(bounds(), platform::CompositingOperation::Copy);
    m_backgroundGradient.drawInRect(bounds(), QRectF(), platform::CompositingOperation::SourceOver, 0.25);

    static const platform::Image scanline = platform::Image::imageNamed("alert_scanline");
    const qreal step = scanline ? scanline.size().width() : 0.0;
    if (step > 0) {
        for (qreal x = 0; x <= w - 1; x += step)
            scanline.drawAtPoint(QPointF(x, 0), QRectF(), platform::CompositingOperation::SourceOver, 0.08);
    }

    const qreal half = std::floor(h * 0.5);
    context->setFillColor(kWhiteOverlayColor);
    context->fillRect(QRectF(0, half, w, h - half), platform::CompositingOperation::SourceOver);
    context->setFillColor(kLipWhiteColor);
    context->fillRect(QRectF(0, 1, w, 1), platform::CompositingOperation::SourceOver);
    context->setFillColor(kLipBlackColor);
    context->fillRect(QRectF(0, 0, w, 1), platform::CompositingOperation::SourceOver);

    m_progressFade.drawAtPoint(QPointF(progressX, 0), QRectF(), platform::CompositingOperation::SourceOver, 1.0);
    const qreal darkWidth = w - progressX - fadeWidth;
    if (darkWidth > 0) {
        context->setFillColor(kProgressFadeEndColor);
        context->fillRect(QRectF(progressX + fadeWidth, 0, darkWidth, h), platform::CompositingOperation::SourceOver);
    }
}
