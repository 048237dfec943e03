/*
 * Builds one small text view per outlet and frees the views that have no parent when the
 * controller lets go of them. loadTooltips() fills the table through setView(); replacement and
 * destruction both end in release(), where a parent means that someone else owns the view. The
 * table holds QPointers, so a view deleted elsewhere reads as null and is not deleted again.
 */
#include "ToolTipController.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace {

// One or two lines of white text, the contents of a tool-tip bubble.
class ToolTipTextView : public platform::View
{
public:
    explicit ToolTipTextView(const QString &text)
        : View(QRectF(QPointF(0, 0), sizeFor(text)))
        , m_text(text)
    { }
    // With y pointing down, drawRect() can draw the text upright without a transform.
    bool isFlipped() const override { return true; }

    static QFont font() { return QFont(QStringLiteral("LucidaGrande"), 11); }
    static QSizeF sizeFor(const QString &text)
    {
        // Lines wrap at 200 points, and the 1000 is only room to lay out in. Sizes are rounded up
        // and padded: text measuring 120.3 by 13.2 gives a view of 125 by 16.
        const QRectF r = QFontMetricsF(font()).boundingRect(QRectF(0, 0, 200, 1000), Qt::TextWordWrap, text);
        return QSizeF(std::ceil(r.width()) + 4, std::ceil(r.height()) + 2);
    }

protected:
    void drawRect(const QRectF &) override
    {
        QPainter *p = currentPainter();
        p->setFont(font());
        p->setPen(Qt::white);
        p->drawText(bounds(), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
};

QString tr(const char *text)
{
    return QCoreApplication::translate("ToolTipController", text);
}

} // namespace

ToolTipController::~ToolTipController()
{
    for (const QPointer<platform::View> &view : m_views)
        release(view);
}

std::unique_ptr<ToolTipController> ToolTipController::loadTooltips()
{
    // The order must match the Outlet enum, because the loop below uses the index as the outlet:
    // index 3 is TagSettings. The texts are only marked for translation here and looked up by tr()
    // as each view is built.
    const char *texts[OutletCount] = {
        QT_TRANSLATE_NOOP("ToolTipController", "Switch between photos and faces"),
        QT_TRANSLATE_NOOP("ToolTipController", "Show the tags of a group"),
        QT_TRANSLATE_NOOP("ToolTipController", "Type a name to tag the face"),
        QT_TRANSLATE_NOOP("ToolTipController", "Tag settings"),
        QT_TRANSLATE_NOOP("ToolTipController", "Share photos of this person"),
        QT_TRANSLATE_NOOP("ToolTipController", "Rotate the photo"),
        QT_TRANSLATE_NOOP("ToolTipController", "View full screen"),
        QT_TRANSLATE_NOOP("ToolTipController", "Play a slideshow"),
        QT_TRANSLATE_NOOP("ToolTipController", "Show the preview"),
        QT_TRANSLATE_NOOP("ToolTipController", "Match any or all of these people"),
        QT_TRANSLATE_NOOP("ToolTipController", "Clear the search"),
        QT_TRANSLATE_NOOP("ToolTipController", "Show or hide the faces"),
        QT_TRANSLATE_NOOP("ToolTipController", "Move the photo to the trash"),
        QT_TRANSLATE_NOOP("ToolTipController", "Remove the face"),
        QT_TRANSLATE_NOOP("ToolTipController", "Show the trash"),
        QT_TRANSLATE_NOOP("ToolTipController", "Back to the photos"),
        QT_TRANSLATE_NOOP("ToolTipController", "Back to the faces"),
    };
    auto controller = std::make_unique<ToolTipController>();
    for (int i = 0; i < OutletCount; ++i)
        controller->setView(Outlet(i), new ToolTipTextView(tr(texts[i])));
    return controller;
}

void ToolTipController::setView(Outlet outlet, platform::View *view)
{
    // Without this check, setting the view already held would delete it, if it has no parent, and
    // then store the dead pointer.
    if (m_views[outlet] == view)
        return;
    release(m_views[outlet]);
    m_views[outlet] = view;
}

void ToolTipController::release(platform::View *view)
{
    if (view && !view->parent())
        delete view;
}
