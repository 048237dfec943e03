/*
 * Lists the displays and converts between Qt's global coordinates and the platform's. Both rest on
 * qtScreens(), which puts the main screen first. The space is worked out anew for each conversion,
 * so a changed layout counts from the next call.
 */
#include "Screen.h"

#include "Geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

QVector<QRect> &testScreens()
{
    static QVector<QRect> screens;
    return screens;
}

struct QtScreen
{
    QRect geometry;
    QRect available;
};

QVector<QtScreen> qtScreens()
{
    QVector<QtScreen> result;
    if (!testScreens().isEmpty()) {
        // A test screen's available area is its whole frame.
        for (const QRect &r : testScreens())
            result.append({r, r});
        return result;
    }
    QList<QScreen *> list = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    // The main screen is read as the first entry, so Qt's primary screen is moved there.
    if (primary) {
        list.removeAll(primary);
        list.prepend(primary);
    }
    for (QScreen *s : list)
        result.append({s->geometry(), s->availableGeometry()});
    // Keeps the list from being empty, which first() in globalSpace() and mainScreen() relies on.
    if (result.isEmpty())
        result.append({QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)});
    return result;
}

// Global Qt coordinates are the main screen's top-left space; ours are its bottom-left space.
geometry::Space globalSpace()
{
    // QRect::bottom() is y + height - 1, hence the + 1: a main screen 768 high gives 768 at y 0
    // and 868 at y 100.
    const QRect main = qtScreens().first().geometry;
    return {QSizeF(main.width(), main.bottom() + 1), false, QPointF(-main.x(), 0)};
}

} // namespace

QVector<Screen> Screen::screens()
{
    QVector<Screen> result;
    for (const QtScreen &s : qtScreens())
        result.append(Screen(fromQtGlobal(QRectF(s.geometry)), fromQtGlobal(QRectF(s.available))));
    return result;
}

Screen Screen::mainScreen()
{
    return screens().first();
}

void Screen::setQtScreenGeometriesForTesting(const QVector<QRect> &frames)
{
    testScreens() = frames;
}

QRectF Screen::fromQtGlobal(const QRectF &qtRect)
{
    return geometry::fromQt(globalSpace(), qtRect);
}

QRectF Screen::toQtGlobal(const QRectF &rect)
{
    return geometry::toQt(globalSpace(), rect);
}

QPointF Screen::fromQtGlobal(const QPointF &qtPoint)
{
    return geometry::fromQt(globalSpace(), qtPoint);
}

QPointF Screen::toQtGlobal(const QPointF &point)
{
    return geometry::toQt(globalSpace(), point);
}

} // namespace platform
