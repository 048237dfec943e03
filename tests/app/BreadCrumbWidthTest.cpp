// The breadcrumb bar over the faces' single view takes the width of the column it lies over, also after the
// column changed its size.
#include "ShellFixture.h"

#include "MainGrids.h"

#include <KXBackgroundView.h>
#include <KXBreadCrumbView.h>
#include <KXLeftColumn.h>

#include <QCoreApplication>

namespace {

using BreadCrumbWidthTest = ShellFixture;

TEST_F(BreadCrumbWidthTest, TheBarOverTheTaggerFollowsTheColumnsWidth)
{
    writeLibrary(2, 1);
    setDefault(QStringLiteral("KXManaged"), true);
    start();
    controller->grids()->showBoxSingleImageView();
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    const auto expectedWidth = [&] { return window->gridPlaces().boxFilmstripBackground->frame().width() - 20.0; };
    EXPECT_DOUBLE_EQ(window->gridPlaces().breadCrumbView->frame().width(), expectedWidth());
    for (const double wider : {150.0, 80.0}) {
        const double before = expectedWidth();
        QRectF column = window->leftColumn()->frame();
        column.setWidth(column.width() + wider);
        window->leftColumn()->setFrame(column);
        settle();
        ASSERT_NEAR(expectedWidth(), before + wider, 1.0) << "the filmstrip follows the column";
        EXPECT_DOUBLE_EQ(window->gridPlaces().breadCrumbView->frame().width(), expectedWidth()) << wider;
    }
}

} // namespace
