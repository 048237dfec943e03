// The getting-started guide on fixture pages: its queue of steps, the page titles that lay out the step
// window (and those refused), the Help address, the account form's Submit button, and the face-count triggers.
#include "HandHoldingController.h"
#include "HelpViewer.h"

#include <AnimationPacing.h>
#include <Bundle.h>
#include <KXPopupWindow.h>
#include <KXPopupWindowParentWindow.h>
#include <ManualClock.h>
#include <ServiceSettings.h>
#include <SharingAccountPane.h>
#include <SharingAccountService.h>
#include <TestSupport.h>
#include <UserDefaults.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

namespace guide_test {

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

struct QuietSharing : SharingAccountService
{
    void registerUser(const QString &, const QString &, const QString &) override { }
    void verifyAuthentication() override { }
    bool sharingInProgress() const override { return false; }
    void invalidateCurrentUser() override { }
};

class GuideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings take their registered values from the resources they first see: the real ones.
        for (const char *key : {"EnableHandHolding", "Hand_FD", "Hand_EncourageSIT", "KXHelpBaseAddress"})
            defaults().removeObjectForKey(QString::fromLatin1(key));
        const QString dir = testsupport::makeTempDir(QStringLiteral("guide"));
        QDir(dir).mkpath(QStringLiteral("Handholding"));
        page(dir, QStringLiteral("01_faces_detected"), QStringLiteral("Faces_420_300"));
        page(dir, QStringLiteral("02_tagger_view"), QStringLiteral("Broken_wide_300"));
        page(dir, QStringLiteral("03_new_tag"), QStringLiteral("New person_460_340_help/desktop/naming"));
        page(dir, QStringLiteral("07_type_to_tag"), QStringLiteral("Typing_<b>x</b>_300"));
        page(dir, QStringLiteral("05_single_image_tagger"), QStringLiteral("In the photo_420_300"));
        platform::Bundle::mainBundle().setResourcePathForTesting(dir);
        defaults().setBool(true, QStringLiteral("EnableHandHolding"));
        useEndpoint(QStringLiteral("https://photos.example.org"));
        guide = std::make_unique<HandHoldingController>(sharing);
    }
    // The sharing service as the program's start-up reads it from the defaults.
    static void useEndpoint(const QString &endpoint)
    {
        defaults().setObject(endpoint, ServiceSettings::kEndpointKey);
        ServiceSettings::installFromDefaults(defaults());
    }
    void TearDown() override
    {
        guide.reset();
        platform::Bundle::mainBundle().setResourcePathForTesting(QString());
        defaults().removeObjectForKey(QStringLiteral("EnableHandHolding"));
        defaults().removeObjectForKey(ServiceSettings::kEndpointKey);
        ServiceSettings::installFromDefaults(defaults());
    }

    static void page(const QString &dir, const QString &name, const QString &title)
    {
        QFile file(dir + QStringLiteral("/Handholding/") + name + QStringLiteral(".html"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<html><head><title>%1</title></head><body><p>Hello <a href=\"https://example.org/\">"
                                  "there</a></p></body></html>")
                       .arg(title.toHtmlEscaped())
                       .toUtf8());
    }

    QuietSharing sharing;
    std::unique_ptr<HandHoldingController> guide;
};

TEST_F(GuideTest, TitlesGiveHeadingSizeAndHelpOrAreRefused)
{
    struct Row
    {
        const char *title;
        bool parses;
        const char *heading = "";
        int width = 0, height = 0;
        const char *help = "";
    } rows[] = {
        {"Faces_420_300", true, "Faces", 420, 300, ""},
        {"Faces_420_300_help/desktop/faces", true, "Faces", 420, 300, "help/desktop/faces"},
        {"Zoë & <b>co</b>_420_300", true, "Zoë & <b>co</b>", 420, 300, ""},
        {"Faces_420", false},
        {"", false},
        {"_420_300", false},
        {"Faces_wide_300", false},
        {"Faces_-420_300", false},
        {"Faces_420_300.5", false},
        {"Faces_99999_300", false},
        {"Faces_10_300", false},
        {"Faces_420_300_https://elsewhere.example/", false},
        {"Faces_420_300_../../etc", false},
        {"Faces_420_300_/absolute", false},
    };
    for (const Row &row : rows) {
        const auto parsed = HandHoldingController::parseTitle(QString::fromUtf8(row.title));
        ASSERT_EQ(parsed.has_value(), row.parses) << row.title;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->heading, QString::fromUtf8(row.heading));
        EXPECT_EQ(parsed->width, row.width);
        EXPECT_EQ(parsed->height, row.height);
        EXPECT_EQ(parsed->helpPath, QString::fromUtf8(row.help));
    }
}

TEST_F(GuideTest, StepsWaitInTurnAndBadPagesArePassedOver)
{
    guide->showStep(1, false);
    EXPECT_EQ(guide->queue(), QList<int>({1}));
    EXPECT_EQ(guide->kxTitle->text(), QStringLiteral("Faces"));
    EXPECT_EQ(guide->stepWindowSize(), QSize(420, 300));
    EXPECT_TRUE(guide->kxHelp->isHidden());
    EXPECT_TRUE(guide->isShown());

    // Three more arrive while the first is open: they wait, the window still shows the first.
    guide->showStep(2, false);
    guide->showStep(4, false);
    guide->showStep(3, false);
    EXPECT_EQ(guide->queue(), QList<int>({1, 2, 4, 3}));
    EXPECT_EQ(guide->kxTitle->text(), QStringLiteral("Faces"));

    // Continue: steps 2 and 4 have titles that do not parse, so step 3 comes next.
    guide->continueClicked();
    EXPECT_EQ(guide->queue(), QList<int>({3}));
    EXPECT_EQ(guide->kxTitle->text(), QStringLiteral("New person"));
    EXPECT_EQ(guide->stepWindowSize(), QSize(460, 340));
    guide->continueClicked();
    EXPECT_FALSE(guide->isShown());

    // The guide switched off: nothing shows and the queue empties.
    guide->showStep(1, false);
    defaults().setBool(false, QStringLiteral("EnableHandHolding"));
    guide->showStep(3, false);
    EXPECT_TRUE(guide->queue().isEmpty());
}

// The Help button opens the page of a secure help address when one is set, else the page that comes with the
// program, in the help window.
TEST_F(GuideTest, HelpOpensASecureHelpAddressOrThePageThatComesWithTheProgram)
{
    struct Row
    {
        const char *base;
        const char *url; // empty: the shipped page
    } rows[] = {
        {"https://help.example.org/", "https://help.example.org/help/desktop/naming"},
        {"http://help.example.org/", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const Row &row : rows) {
        defaults().setObject(QString::fromLatin1(row.base), QStringLiteral("KXHelpBaseAddress"));
        guide->setHelpURL(QUrl());
        guide->showStep(3, false);
        EXPECT_FALSE(guide->kxHelp->isHidden()) << row.base;
        if (*row.url) {
            EXPECT_EQ(guide->helpURL().toString(), QString::fromLatin1(row.url)) << row.base;
        } else {
            EXPECT_TRUE(guide->helpURL().isLocalFile()) << row.base;
            EXPECT_TRUE(guide->helpURL().path().endsWith(QLatin1String("/Help/desktop/naming.html"))) << row.base;
        }
        guide->continueClicked();
    }
    guide->openHelpURL();
    HelpViewer &viewer = HelpViewer::shared();
    ASSERT_TRUE(viewer.window());
    EXPECT_TRUE(viewer.window()->isVisible());
    // This test's resources hold the guide's pages only: the help window names the page it looked for.
    EXPECT_TRUE(viewer.browser()->source() == guide->helpURL()
                || viewer.missingPageMessage().contains(QLatin1String("desktop/naming.html")));
    viewer.window()->close();
}

TEST_F(GuideTest, SubmitNeedsEveryFieldOfTheFormShown)
{
    SharingAccountPane *form = guide->accountForm;
    struct Row
    {
        int tab;
        const char *name, *email, *password;
        bool enabled;
    } rows[] = {
        {1, "Anna Berg", "anna@example.org", "", false}, {1, "Anna Berg", "", "secret", false},
        {1, "", "anna@example.org", "secret", false},    {1, "Anna Berg", "anna@example.org", "secret", true},
        {2, "", "anna@example.org", "", false},          {2, "", "", "secret", false},
        {2, "", "anna@example.org", "secret", true},
    };
    for (const Row &row : rows) {
        form->selectTab(row.tab);
        QLineEdit *email = row.tab == 1 ? form->vrk_signupEmailTextField : form->vrk_loginEmailTextField;
        QLineEdit *password = row.tab == 1 ? form->vrk_signupPasswordTextField : form->vrk_loginPasswordTextField;
        for (QLineEdit *field :
             {form->vrk_signupFullNameTextField, form->vrk_signupEmailTextField, form->vrk_signupPasswordTextField,
              form->vrk_loginEmailTextField, form->vrk_loginPasswordTextField})
            field->clear();
        form->vrk_signupFullNameTextField->setText(QString::fromLatin1(row.name));
        email->setText(QString::fromLatin1(row.email));
        password->setText(QString::fromLatin1(row.password));
        EXPECT_EQ(form->vrk_submitAndEnableSharingButton->isEnabled(), row.enabled)
            << row.tab << row.name << row.email << row.password;
    }
}

// File > Close Window on a step moves the guide on as Continue does; on the account form opened alone, it ends
// the form as Skip does and leaves the queue as it is.
TEST_F(GuideTest, CloseWindowEndsAStepOrTheAccountFormAsItsOwnButtonDoes)
{
    guide->showStep(1, false);
    guide->showStep(3, false);
    guide->kxWindow->performClose();
    EXPECT_EQ(guide->queue(), QList<int>({3}));
    EXPECT_EQ(guide->kxTitle->text(), QStringLiteral("New person"));

    guide->showLoginStepOnly();
    ASSERT_TRUE(guide->loginOnly());
    guide->kxLoginWindow->performClose();
    EXPECT_FALSE(guide->loginOnly());
    EXPECT_EQ(guide->queue(), QList<int>({3}));

    guide->kxWindow->performClose();
    EXPECT_FALSE(guide->isShown());
}

TEST_F(GuideTest, AccountFormAloneLeavesTheQueueAlone)
{
    guide->showStep(1, false);
    guide->showLoginStepOnly();
    EXPECT_TRUE(guide->loginOnly());
    guide->skipClicked();
    EXPECT_FALSE(guide->loginOnly());
    EXPECT_EQ(guide->queue(), QList<int>({1}));

    // In the guide's own sequence, Skip leads to the closing page and Let's go moves the queue on.
    guide->continueClicked();
    guide->showStep(0, false);
    EXPECT_EQ(guide->loginPage(), 0);
    guide->skipClicked();
    EXPECT_EQ(guide->loginPage(), 2);
    guide->letsGoClicked();
    EXPECT_FALSE(guide->isShown());
}

TEST_F(GuideTest, WithoutASharingServiceTheAccountFormIsLeftOutOfTheGuide)
{
    useEndpoint(QString());
    guide = std::make_unique<HandHoldingController>(sharing);
    // The first import asks for step 0: it is passed over, and the steps after it come as usual.
    guide->showStep(0, false);
    EXPECT_TRUE(guide->queue().isEmpty());
    guide->showStep(1, false);
    EXPECT_EQ(guide->queue(), QList<int>({1}));
    // Asked for on its own (sharing switched off), the form says plainly why it cannot be used.
    guide->showLoginStepOnly();
    EXPECT_FALSE(guide->accountForm->m_serviceNote->isHidden());
    EXPECT_TRUE(guide->accountForm->m_serviceNote->text().startsWith(QLatin1String("No sharing service is set up")));
    EXPECT_FALSE(guide->accountForm->vrk_tabView->isEnabled());
}

TEST_F(GuideTest, FaceCountsTriggerTheirStepsOnce)
{
    bool faceGrid = false;
    guide->setFaceGridShown([&] { return faceGrid; });
    guide->faceCountsChanged(0, 0);
    EXPECT_FALSE(guide->isShown());
    guide->faceCountsChanged(3, 3);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("Hand_FD")));
    EXPECT_EQ(guide->queue(), QList<int>({1}));
    guide->continueClicked();

    // Twenty named faces, but the face grid is not in front: not yet.
    guide->faceCountsChanged(25, 5);
    EXPECT_FALSE(guide->isShown());
    faceGrid = true;
    guide->faceCountsChanged(25, 5);
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("Hand_EncourageSIT")));
    EXPECT_EQ(guide->queue(), QList<int>({5}));
    guide->faceCountsChanged(0, 0);
    guide->faceCountsChanged(30, 2);
    EXPECT_EQ(guide->queue(), QList<int>({5}));
}

TEST_F(GuideTest, AStepWaitsForAnotherPopupToCloseRatherThanStayUnseen)
{
    platform::ManualClock clock;
    platform::Clock::setCurrentForTesting(&clock);
    platform::AnimationPacing::setSleeperForTesting([&](double seconds) { clock.advance(seconds); });
    KXPopupWindow::setFadeStepHookForTesting([&] { clock.advance(0.05); });
    {
        KXPopupWindowParentWindow parent(QRectF(0, 0, 800, 600));
        KXPopupWindow saving(QRectF(0, 0, 300, 90));
        parent.orderFront();
        ASSERT_TRUE(saving.openWithParentWindow(&parent, false));
        guide->setParentWindow([&] { return &parent; });
        guide->retryMilliseconds = 0;

        guide->showStep(1, false);
        QCoreApplication::processEvents();
        EXPECT_EQ(guide->kxWindow->popupParentWindow(), nullptr);
        saving.closeWithAnimation(false);
        for (int i = 0; i < 50 && !guide->kxWindow->popupParentWindow(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(guide->kxWindow->popupParentWindow(), &parent);
        guide->continueClicked();
        EXPECT_EQ(parent.currentPopupWindow(), nullptr);
        guide->setParentWindow(nullptr);
    }
    KXPopupWindow::setFadeStepHookForTesting(nullptr);
    platform::AnimationPacing::setSleeperForTesting(nullptr);
    platform::Clock::setCurrentForTesting(nullptr);
}

} // namespace guide_test
