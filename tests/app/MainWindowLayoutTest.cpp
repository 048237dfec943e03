// The main window's frame as the user sees it: what lies where, probed on the real window.
#include "ShellFixture.h"

#include "MainGrids.h"

#include <MUPhotoView.h>

#include <Button.h>
#include <Image.h>
#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXClipView.h>
#include <KXFilmstrip.h>
#include <KXLeftColumn.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <KXScrollView.h>
#include <TextField.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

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
public:
    void expectColumnsFillTheWindow(const char *label) const
    {
        const QSizeF size = window->contentView()->frame().size();
        const QRectF left = window->leftColumn()->frame(), right = part("rightColumn")->frame();
        const QRectF handle = part<KXResizeStripes>("resizeStripes")->frame();
        // Both columns reach from the bottom strips to the header's foot and side by side across the window.
        EXPECT_EQ(left.y(), MainWindow::BottomStripHeight) << label;
        EXPECT_EQ(topOf(left), size.height() - MainWindow::KXHeaderSize) << label;
        EXPECT_EQ(right.y(), left.y()) << label;
        EXPECT_EQ(right.height(), left.height()) << label;
        EXPECT_EQ(right.x(), left.right()) << label;
        EXPECT_EQ(right.right(), size.width()) << label;
        // The handle stays on the boundary; the grids fill their columns.
        EXPECT_EQ(handle.center().x(), left.right()) << label;
        EXPECT_EQ(handle.y(), left.y()) << label;
        EXPECT_EQ(handle.height(), left.height()) << label;
        EXPECT_EQ(inWindow(window->gridPlaces().photoScrollView), inWindow(window->leftColumn())) << label;
        EXPECT_EQ(topOf(inWindow(window->gridPlaces().tagScrollView)), topOf(right)) << label;
        // The bottom strips meet at the boundary, and the right one ends at the preview button.
        EXPECT_EQ(part("bottomButtonView")->frame().right(), left.right()) << label;
        EXPECT_EQ(part("bottomRightButtonView")->frame().x(), left.right()) << label;
        EXPECT_EQ(part("bottomRightButtonView")->frame().right(), window->previewButton()->frame().x()) << label;
    }
};

TEST_F(MainWindowLayoutTest, TheHeaderIsOneBarWithItsControlsUnderTheMenuBar)
{
    writeLibrary(3);
    start();
    const double height = window->frame().height(), foot = height - MainWindow::KXHeaderSize;
    // The window's top bar reaches down to the header's foot, where the columns begin.
    const QImage bar = platform::Image::imageNamed(QStringLiteral("window_top_middle")).toQImage();
    EXPECT_EQ(bar.height(), MainWindow::KXHeaderSize);
    EXPECT_EQ(topOf(window->leftColumn()->frame()), foot);
    EXPECT_EQ(topOf(part("rightColumn")->frame()), foot);
    // Its controls sit on it, centred in the room under the menu bar.
    const double middle = foot + (MainWindow::KXHeaderSize - MainWindow::MenuBarHeight) / 2;
    for (const platform::View *control :
         {part("switchBackground"), part("sliderTabView"), static_cast<platform::View *>(window->searchField())}) {
        const QRectF r = inWindow(control);
        EXPECT_GE(r.y(), foot);
        EXPECT_LE(topOf(r), height - MainWindow::MenuBarHeight);
        EXPECT_NEAR(r.center().y(), middle, 1.0);
    }
    // Drawn, the header shows the bar's picture from the menu bar down to its foot, beside the controls too.
    const QImage shot = window->grab().toImage();
    const int x = int(inWindow(part("sliderTabView")).right()) + 40;
    for (int y : {30, 60, 88})
        EXPECT_EQ(shot.pixelColor(x, y), bar.pixelColor(0, y)) << y;
}

TEST_F(MainWindowLayoutTest, TheColumnsFillTheWindowAtEverySize)
{
    writeLibrary(3);
    start();
    window->orderFront();
    enum How { AsStarted, UserResize, ProgramResize, Drag };
    // how, new window size or divider move
    const struct
    {
        const char *label;
        How how;
        double width, height;
    } steps[] = {
        {"start-up", AsStarted, 0, 0},
        {"the user widens the window", UserResize, 1400, 900},
        {"the smallest window", UserResize, 1000, 625},
        {"the divider dragged right", Drag, 120, 0},
        {"1920 x 1080 by the program", ProgramResize, 1920, 1080},
        {"1280 x 800", UserResize, 1280, 800},
        {"the divider dragged past the left minimum", Drag, -600, 0},
        {"back to the first size", UserResize, 1100, 700},
    };
    for (const auto &step : steps) {
        if (step.how == UserResize)
            window->resize(int(step.width), int(step.height));
        else if (step.how == ProgramResize)
            window->setFrame(QRectF(window->frame().topLeft(), QSizeF(step.width, step.height)), true);
        else if (step.how == Drag)
            part<KXResizeStripes>("resizeStripes")->updateFrameOriginWithDeltaX(step.width);
        expectColumnsFillTheWindow(step.label);
    }
}

TEST_F(MainWindowLayoutTest, TheBreadcrumbBarFloatsInsideTheShownView)
{
    writeLibrary(3, 1);
    start();
    // view, how to show it, the view the bar floats over (a grid's scroll view or a filmstrip it hangs under)
    const struct
    {
        const char *label;
        std::function<void()> show;
        platform::View *reference;
        bool underFilmstrip;
    } rows[] = {
        {"photo grid", [this] { controller->showPhotoGridView(); }, window->gridPlaces().photoScrollView, false},
        {"face grid", [this] { controller->showBoxGridView(); }, window->gridPlaces().boxScrollView, false},
        {"single photo", [this] { controller->showPhotoSingleImageView(); },
         window->gridPlaces().photoFilmstripBackground, true},
        {"tagger", [this] { controller->showBoxSingleImageView(); }, window->gridPlaces().boxFilmstripBackground, true},
    };
    for (const auto &row : rows) {
        row.show();
        const QRectF bar = window->gridPlaces().breadCrumbView->frame(), column = inWindow(window->leftColumn());
        const QRectF reference = inWindow(row.reference);
        EXPECT_TRUE(column.contains(bar)) << row.label;
        if (row.underFilmstrip) {
            // The filmstrip runs along the column's top; the bar hangs 10 points under it.
            EXPECT_EQ(topOf(reference), topOf(column)) << row.label;
            EXPECT_EQ(topOf(bar), reference.y() - 10) << row.label;
        } else {
            EXPECT_EQ(topOf(bar), topOf(reference) - 10) << row.label;
        }
    }
}

TEST_F(MainWindowLayoutTest, TheFilmstripsCellsShowWholeInsideTheStrip)
{
    writeLibrary(3, 1);
    start();
    // The strip centres its selected cell and shares its row with the rating control, so a short list shows
    // whole once the column leaves the strip room for it; the narrowest column cuts the last of three.
    window->orderFront();
    window->resize(1500, 900);
    const struct
    {
        const char *label;
        std::function<void()> show;
        platform::View *strip;
        platform::View *background;
    } rows[] = {
        {"single photo", [this] { controller->grids()->showPhotoSingleImageView(); },
         window->gridPlaces().photoFilmstrip, window->gridPlaces().photoFilmstripBackground},
        {"tagger", [this] { controller->grids()->showBoxSingleImageView(); }, window->gridPlaces().boxFilmstrip,
         window->gridPlaces().boxFilmstripBackground},
    };
    for (const auto &row : rows) {
        row.show();
        auto *strip = qobject_cast<KXFilmstrip *>(row.strip);
        ASSERT_TRUE(strip) << row.label;
        ASSERT_FALSE(strip->fsObjects().isEmpty()) << row.label;
        // Where the pictures may show: the strip's background less a margin, between its arrow buttons.
        QRectF room = inWindow(row.background).adjusted(0, 5, 0, -5);
        for (const platform::View *button : row.background->subviews())
            if (qobject_cast<const platform::Button *>(button)) {
                const QRectF arrow = inWindow(button);
                if (arrow.center().x() < room.center().x())
                    room.setLeft(arrow.right());
                else
                    room.setRight(arrow.left());
            }
        // Every cell of the short list, with the selected cell's frame (5 points around its picture), shows
        // whole: none touches the strip's edges, none is cut off or covered by an arrow.
        for (int i = 0; i < strip->fsObjects().size(); ++i) {
            const QRectF cell = strip->convertRectToView(strip->photoRectForIndex(i).adjusted(-5, -5, 5, 5), nullptr);
            EXPECT_TRUE(room.contains(cell)) << row.label << " cell " << i;
        }
    }
}

TEST_F(MainWindowLayoutTest, TheGridsScrollThroughTheToolkitsClipView)
{
    writeLibrary(60, 1);
    start();
    window->orderFront();
    window->resize(1180, 720);
    const struct
    {
        const char *label;
        KXScrollView *scrollView;
        platform::View *grid;
    } grids[] = {{"photo grid", window->gridPlaces().photoScrollView, window->gridPlaces().photoView},
                 {"face grid", window->gridPlaces().boxScrollView, window->gridPlaces().boxView},
                 {"tag grid", window->gridPlaces().tagScrollView, window->gridPlaces().tagView},
                 {"trash", window->gridPlaces().trashScrollView, window->gridPlaces().trashView}};
    for (const auto &row : grids) {
        auto *clip = qobject_cast<KXClipView *>(row.scrollView->contentView());
        ASSERT_TRUE(clip) << row.label;
        EXPECT_EQ(clip->documentView(), row.grid) << row.label;
        EXPECT_EQ(row.grid->superview(), clip) << row.label;
    }

    // The grid keeps the clip view's width as the window changes size.
    for (const QSize size : {QSize(1400, 900), QSize(1000, 625)}) {
        window->resize(size);
        EXPECT_EQ(window->gridPlaces().photoView->frame().width(),
                  window->gridPlaces().photoScrollView->contentView()->frame().width())
            << size.width();
    }
    // A notch of the wheel, turned where the user turns it (the widget under the middle of what shows of the
    // grid), scrolls a row down by the clip view, the scroller following; the grid stays there once the
    // scrolling has come to rest on the row.
    KXScrollView *scrollView = window->gridPlaces().photoScrollView;
    auto *grid = qobject_cast<MUPhotoView *>(window->gridPlaces().photoView);
    ASSERT_TRUE(grid);
    const double topBefore = scrollView->documentVisibleRect().top();
    platform::View *clip = scrollView->contentView();
    const QPoint inWindowAt = clip->mapTo(window.get(), clip->rect().center());
    QWidget *under = window->childAt(inWindowAt);
    ASSERT_TRUE(under);
    const QPointF local = under->mapFrom(window.get(), inWindowAt);
    QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &wheel);
    EXPECT_EQ(scrollView->documentVisibleRect().top() - topBefore, grid->gridSize().height());
    EXPECT_GT(scrollView->verticalScroller()->doubleValue(), 0.0);
    clock.advance(1.0);
    EXPECT_GT(scrollView->documentVisibleRect().top(), topBefore + grid->gridSize().height() / 2)
        << "the grid went back to its first row";
}

// The window names each of its controls once, under the names the command listing and the tests press them by;
// each name finds its control, which lies inside the window.
TEST_F(MainWindowLayoutTest, TheWindowNamesEachOfItsControlsOnce)
{
    start();
    QStringList expected = {QStringLiteral("viewModeButton"),       QStringLiteral("previewButton"),
                            QStringLiteral("shareButton"),          QStringLiteral("trashButton"),
                            QStringLiteral("finderAndOrButton"),    QStringLiteral("finderClearButton"),
                            QStringLiteral("managedLibraryButton"), QStringLiteral("iPhotoLibraryButton"),
                            QStringLiteral("tagTextButtons"),       QStringLiteral("photoToolbarRating"),
                            QStringLiteral("boxToolbarRating")};
    // The share tray's, which it builds into the window.
    for (const char *share : {"Cancel", "Send", "Clear", "QuickAdd"})
        expected << QStringLiteral("share") + QLatin1String(share) + QStringLiteral("Button");
    for (const char *crumb : {"play", "fullScreen", "showFaces", "rotate", "trash", "left", "right", "emptyTrash",
                              "edit", "star1", "star2", "star3"})
        expected << QStringLiteral("breadCrumb.") + QLatin1String(crumb);
    for (const char *single : {"photo", "tagger"})
        for (const char *part : {"previous", "next", "locate", "ignore"})
            expected << QLatin1String(single) + u'.' + QLatin1String(part);

    QStringList names;
    QSet<const QWidget *> widgets;
    for (const NamedControl &control : window->controls()) {
        names << control.name;
        ASSERT_NE(control.widget, nullptr) << qPrintable(control.name);
        EXPECT_TRUE(window->contentView()->isAncestorOf(control.widget)) << qPrintable(control.name);
        EXPECT_FALSE(widgets.contains(control.widget)) << qPrintable(control.name) << " names a control twice";
        widgets.insert(control.widget);
        EXPECT_EQ(window->control(control.name), control.widget) << qPrintable(control.name);
    }
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(window->control(QStringLiteral("noSuchButton")), nullptr);
}
