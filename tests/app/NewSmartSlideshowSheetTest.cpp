// The sheet of New Smart Slideshow...: whom it offers, what it says of the picked people's photos, and what Play
// and Cancel leave behind.
#include "ShellFixture.h"

#include "MenuCommands.h"
#include "NewSmartSlideshowSheet.h"

#include <FullScreenPresentationService.h>
#include <PreviewController.h>
#include <SlideshowManager.h>

#include <Sheet.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

class NewSmartSlideshowSheetTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        writeLibrary(2, 1, true); // "Anna" names the first photo's face
        setDefault(QStringLiteral("KXManaged"), true);
        start();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        commands = controller->menuCommands();
    }

    QStringList rows(NewSmartSlideshowSheet &sheet) const
    {
        QStringList texts;
        for (int row = 0; row < sheet.choiceList->count(); ++row)
            texts << sheet.choiceList->item(row)->text();
        return texts;
    }

    PreviewController *pane() const
    {
        auto *presentation = dynamic_cast<FullScreenPresentationService *>(controller->services().presentation.get());
        return presentation ? presentation->previewPane() : nullptr;
    }

    MenuCommands *commands = nullptr;
};

TEST_F(NewSmartSlideshowSheetTest, OffersNamedPeopleAndGroupsAndPlaysOnlyWhatShowsThemAll)
{
    ObjectManager &library = ObjectManager::sharedManager();
    SlideshowManager &smart = SlideshowManager::sharedManager();
    const TagPtr anna = library.tagForName(QStringLiteral("Anna"));
    ASSERT_TRUE(anna);
    const TagPtr zoe = Tag::create();
    zoe->setName(QStringLiteral("Zoe")); // on no photo
    library.addTagToLibrary(zoe);
    library.addTagToLibrary(Tag::create()); // no name: nothing to pick it by
    const TagPtr old = Tag::create();
    old->setName(QStringLiteral("Old"));
    library.addTagToLibrary(old);
    library.moveTagToTrash(old);
    const GroupPtr family = Group::createWithName(QStringLiteral("Family"));
    library.addGroupToLibrary(family);
    anna->setGroups({family});
    EXPECT_TRUE(commands->validate(MenuCommand::NewSmartSlideshow).enabled);

    commands->perform(MenuCommand::NewSmartSlideshow);
    NewSmartSlideshowSheet *sheet = commands->newSmartSlideshowSheet();
    ASSERT_TRUE(sheet && sheet->isOpen());
    EXPECT_EQ(platform::Sheet::attachedSheet(window.get()), sheet->window());
    EXPECT_EQ(rows(*sheet),
              QStringList({QStringLiteral("Anna"), QStringLiteral("Zoe"), QStringLiteral("Family (group)")}));
    EXPECT_FALSE(sheet->playButton->isEnabled());

    // Anna and Zoe are on no photo together: Play makes nothing and the sheet says why.
    const qsizetype templates = smart.templates().size();
    sheet->setPicked(0, true);
    sheet->setPicked(1, true);
    EXPECT_EQ(sheet->message(), QStringLiteral("No photo shows all of them."));
    EXPECT_FALSE(sheet->play());
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_EQ(smart.templates().size(), templates);

    // Cancelled, nothing is made either.
    sheet->setPicked(1, false);
    EXPECT_EQ(sheet->message(), QStringLiteral("1 photo shows all of them."));
    sheet->cancel();
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(platform::Sheet::attachedSheet(window.get()), nullptr);
    EXPECT_TRUE(smart.playedList().isEmpty());

    // Anna with her group: her photo, played in the pane, and the choice kept as a template.
    commands->perform(MenuCommand::NewSmartSlideshow);
    EXPECT_TRUE(sheet->pickedTags().isEmpty()) << "a new sheet starts with nothing picked";
    sheet->setPicked(0, true);
    sheet->setPicked(2, true);
    EXPECT_EQ(sheet->pickedGroups(), QList<GroupPtr>({family}));
    ASSERT_TRUE(sheet->play());
    EXPECT_FALSE(sheet->isOpen());
    ASSERT_EQ(smart.playedList().size(), 1);
    const SlideshowPhotoSetPtr set = smart.playedList().first();
    ASSERT_EQ(set->photos().size(), 2); // the title card and Anna's photo
    EXPECT_TRUE(set->photos()[1]->tags().containsObject(anna));
    EXPECT_EQ(smart.templates().size(), templates + 1);
    ASSERT_TRUE(pane());
    EXPECT_EQ(pane()->currentPhotoSet(), set);
    EXPECT_TRUE(pane()->revealShown());
    EXPECT_TRUE(pane()->isRunning());
}

TEST_F(NewSmartSlideshowSheetTest, IsGreyWithNoNamedPersonOrGroup)
{
    ObjectManager &library = ObjectManager::sharedManager();
    const TagPtr anna = library.tagForName(QStringLiteral("Anna"));
    ASSERT_TRUE(anna);
    anna->setName(QString());
    EXPECT_FALSE(commands->validate(MenuCommand::NewSmartSlideshow).enabled);
    library.addGroupToLibrary(Group::createWithName(QStringLiteral("Family")));
    EXPECT_TRUE(commands->validate(MenuCommand::NewSmartSlideshow).enabled);
}

} // namespace
