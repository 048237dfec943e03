// The program started as main starts it, with one of its service points left empty: a command that needs it
// tells the user, instead of quietly doing nothing.
#include "ShellFixture.h"

#include "ProgramServices.h"

#include <ModelServices.h>
#include <PhotoView.h>
#include <PhotoViewDelegate.h>
#include <SlideshowHooks.h>
#include <ViewsShellHooks.h>

#include <QCoreApplication>

class MissingServiceTest : public ShellFixture
{
public:
    void TearDown() override
    {
        ModelServices::setProductionServicesRequiredForTesting(false);
        ShellFixture::TearDown();
    }
};

TEST_F(MissingServiceTest, ACommandReachingAnEmptyServiceTellsTheUserOnce)
{
    installProgramServices();
    start();
    ViewsShellHooks::install(nullptr);
    auto *grid = qobject_cast<PhotoView *>(window->photoView);
    ASSERT_TRUE(grid);
    auto *photos = dynamic_cast<PhotoViewDelegate *>(grid->delegate());
    ASSERT_TRUE(photos);

    EXPECT_FALSE(photos->validate(QStringLiteral("menuItemTagInfo:")));
    EXPECT_FALSE(photos->validate(QStringLiteral("menuItemAddNewTag:")));
    QCoreApplication::processEvents();
    ASSERT_EQ(panelMessages.size(), 1) << panelMessages.join(u'|').toStdString();
    EXPECT_EQ(panelMessages.first(), QStringLiteral("Corvane could not do that"));

    // A subsystem that has not started is not a fault: the library's calls to it go nowhere, unannounced.
    SlideshowHooks::install(nullptr);
    SlideshowHooks::current().tagCreated(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(panelMessages.size(), 1);
}
