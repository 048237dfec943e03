// The program started as main starts it, with one of its service points left empty: a command that needs it
// tells the user, instead of quietly doing nothing.
#include "ShellFixture.h"

#include "ContactsManagerService.h"
#include "FullScreenPresentationService.h"
#include "ImportDriverService.h"
#include "MainGrids.h"
#include "PreferencesGuideService.h"
#include "ProgramServices.h"
#include "SharingManagerService.h"
#include "ShellSharingHooks.h"

#include <KXShellHooks.h>
#include <LibraryShellHooks.h>
#include <ModelServices.h>
#include <ObjectManager.h>
#include <PhotoView.h>
#include <SlideshowHooks.h>
#include <ViewsShellHooks.h>

#include <QCoreApplication>

#include <typeinfo>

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
    auto *grid = qobject_cast<PhotoView *>(window->gridPlaces().photoView);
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

// The program's own wiring, the controller made as main makes it: every part the shell asks of other subsystems
// and every hook through which they call the shell is the program's own part, never a stand-in that does nothing.
TEST_F(MissingServiceTest, EveryServiceAndHookIsTheProgramsOwnPart)
{
    writeLibrary(1);
    installProgramServices();
    start();
    AppController::Services &services = controller->services();
    const auto typeOf = [](const auto *part) { return part ? typeid(*part).name() : "nothing"; };
    const struct
    {
        const char *part;
        bool own;
        const char *installed;
    } parts[] = {
        {"contacts", dynamic_cast<ContactsManagerService *>(services.contacts.get()) != nullptr,
         typeOf(services.contacts.get())},
        {"sharing", dynamic_cast<SharingManagerService *>(services.sharing.get()) != nullptr,
         typeOf(services.sharing.get())},
        {"presentation", dynamic_cast<FullScreenPresentationService *>(services.presentation.get()) != nullptr,
         typeOf(services.presentation.get())},
        {"preferences", dynamic_cast<PreferencesGuideService *>(services.preferences.get()) != nullptr,
         typeOf(services.preferences.get())},
        {"import", dynamic_cast<ImportDriverService *>(services.import.get()) != nullptr,
         typeOf(services.import.get())},
        {"ShellHooks", ShellHooks::isInstalled() && &ShellHooks::current() == controller.get(), ""},
        {"LibraryShellHooks", LibraryShellHooks::isInstalled() && &LibraryShellHooks::current() == controller.get(),
         ""},
        {"KXShellHooks", KXShellHooks::isInstalled() && &KXShellHooks::current() == controller.get(), ""},
        {"ViewsShellHooks",
         ViewsShellHooks::isInstalled() && controller->grids() && &ViewsShellHooks::current() == controller->grids(),
         ""},
        {"SharingShellHooks",
         SharingShellHooks::isInstalled() && dynamic_cast<ShellSharingHooks *>(&SharingShellHooks::current()), ""},
    };
    for (const auto &part : parts)
        EXPECT_TRUE(part.own) << part.part << " is not the program's own part but " << part.installed;
}
