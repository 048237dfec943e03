// The main window's frame as the user sees it: what lies where, probed on the real window.
#include "ShellFixture.h"

#include <Image.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXLeftColumn.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXScrollView.h>
#include <TextField.h>

#include <QImage>
#include <QPixmap>

namespace {

QRectF inWindow(const platform::View *view)
{
    return view->convertRectToView(view->bounds(), nullptr);
}

double topOf(const QRectF &r)
{
    return r.y() + r.height();
}

} // namespace

class MainWindowLayoutTest : public ShellFixture
{
};

TEST_F(MainWindowLayoutTest, TheHeaderIsOneBarWithItsControlsUnderTheMenuBar)
{
    writeLibrary(3);
    start();
    const double height = window->frame().height(), foot = height - MainWindow::KXHeaderSize;
    // The window's top bar reaches down to the header's foot, where the columns begin.
    const QImage bar = platform::Image::imageNamed(QStringLiteral("window_top_middle")).toQImage();
    EXPECT_EQ(bar.height(), MainWindow::KXHeaderSize);
    EXPECT_EQ(topOf(window->leftColumn->frame()), foot);
    EXPECT_EQ(topOf(window->rightColumn->frame()), foot);
    // Its controls sit on it, centred in the room under the menu bar.
    const double middle = foot + (MainWindow::KXHeaderSize - MainWindow::MenuBarHeight) / 2;
    for (const platform::View *control : {static_cast<platform::View *>(window->switchBackground),
                                          window->sliderTabView, static_cast<platform::View *>(window->searchField)}) {
        const QRectF r = inWindow(control);
        EXPECT_GE(r.y(), foot);
        EXPECT_LE(topOf(r), height - MainWindow::MenuBarHeight);
        EXPECT_NEAR(r.center().y(), middle, 1.0);
    }
    // Drawn, the header shows the bar's picture from the menu bar down to its foot, beside the controls too.
    const QImage shot = window->grab().toImage();
    const int x = int(inWindow(window->sliderTabView).right()) + 40;
    for (int y : {30, 60, 88})
        EXPECT_EQ(shot.pixelColor(x, y), bar.pixelColor(0, y)) << y;
}
