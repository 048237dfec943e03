// The program started as main starts it, with one of its service points left empty: a command that needs it
// tells the user, instead of quietly doing nothing.
#include "ShellFixture.h"

#include "ProgramServices.h"

#include <ModelServices.h>
#include <ObjectManager.h>
#include <PhotoView.h>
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
    writeLibrary(1, 1);
    installProgramServices();
    start();
    ViewsShellHooks::install(nullptr);
    auto *grid = qobject_cast<PhotoView *>(window->photoView);
    ASSERT_TRUE(grid);

    // The grids ask which view is in front when the selected faces change.
    ObjectManager &library = ObjectManager::sharedManager();
    ASSERT_FALSE(library.boxes().isEmpty());
    library.selectBox(*library.boxes().begin());
    library.clearSelectedBoxes();
    QCoreApplication::processEvents();
    ASSERT_EQ(panelMessages.size(), 1) << panelMessages.join(u'|').toStdString();
    EXPECT_EQ(panelMessages.first(), QStringLiteral("Corvane could not do that"));

    // A subsystem that has not started is not a fault: the library's calls to it go nowhere, unannounced.
    SlideshowHooks::install(nullptr);
    SlideshowHooks::current().tagCreated(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(panelMessages.size(), 1);
}
