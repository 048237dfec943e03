#include "NSViewRepresentation.h"

#include "PersistentProperties.h"
#include "View.h"

#include <QPainter>
#include <QRegion>

#include <cmath>

const QString NSView_Representation_CurrentlyBeingCaptured
    = QStringLiteral("NSView_Representation_CurrentlyBeingCaptured");

namespace {

// The null object that the capture flag holds (a valid value, so it is stored, whose content is null).
QVariant nullObject()
{
    return QVariant::fromValue(nullptr);
}

} // namespace

QImage representationInRect(platform::View *view, const QRectF &rect)
{
    const QRectF r = rect.normalized();
    const QSize size(int(std::ceil(r.width())), int(std::ceil(r.height())));
    if (!view || size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // A hidden widget does not paint: show it for the capture without letting it reach the screen.
    const bool showForCapture = view->parentWidget() && view->QWidget::isHidden();
    if (showForCapture) {
        view->setUpdatesEnabled(false);
        view->QWidget::setVisible(true);
    }
    const QRect source = view->rectToQt(r).toAlignedRect();
    setPersistentProperty(static_cast<const QObject *>(view), nullObject(),
                          NSView_Representation_CurrentlyBeingCaptured);
    view->render(&image, QPoint(), QRegion(source), QWidget::DrawChildren);
    removePersistentPropertyForKey(view, NSView_Representation_CurrentlyBeingCaptured);
    if (showForCapture) {
        view->QWidget::setVisible(false);
        view->setUpdatesEnabled(true);
    }
    return image;
}

bool isCurrentlyBeingCaptured(const platform::View *view)
{
    return view && persistentPropertyForKey(view, NSView_Representation_CurrentlyBeingCaptured).isValid();
}
