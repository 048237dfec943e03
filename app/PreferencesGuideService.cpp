#include "PreferencesGuideService.h"

#include "AppController.h"
#include "HandHoldingController.h"
#include "MainViewSwitch.h"
#include "MainWindow.h"
#include "PrefsController.h"

#include <PrefsWindow.h>
#include <SharingAccount.h>
#include <SharingAccountService.h>
#include <UserDefaults.h>

#include <QMap>

PreferencesGuideService::PreferencesGuideService(AppController *controller)
    : m_controller(controller)
{ }

PreferencesGuideService::~PreferencesGuideService() = default;

PrefsController &PreferencesGuideService::prefsController()
{
    if (!m_prefs) {
        m_prefs = std::make_unique<PrefsController>(m_controller, SharingAccountService::manager());
        m_prefs->setGuideResetFollower([this] { guide().watchFaces(); });
    }
    return *m_prefs;
}

HandHoldingController &PreferencesGuideService::guide()
{
    if (!m_guide) {
        m_guide = std::make_unique<HandHoldingController>(SharingAccountService::manager());
        AppController *controller = m_controller;
        m_guide->setParentWindow(
            [controller]() -> KXPopupWindowParentWindow * { return controller ? controller->mainWindow() : nullptr; });
        m_guide->setFaceGridShown(
            [controller] { return controller && controller->mainWindow() && controller->viewSwitch().isFaceGrid(); });
    }
    return *m_guide;
}

void PreferencesGuideService::enableSharingOnStartup()
{
    // Without an account there is nothing to sign in to, and the window need not be made yet.
    if (!SharingAccount::email().isEmpty())
        prefsController().enableSharingOnStartup();
    // The guide watches the library's faces from the moment the library is open.
    if (platform::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("EnableHandHolding")))
        guide();
}

bool PreferencesGuideService::preferencesWindowVisible() const
{
    return m_prefs && m_prefs->window()->isVisible();
}

bool PreferencesGuideService::guideShown() const
{
    return m_guide && m_guide->isShown();
}

void PreferencesGuideService::showGuideStep(int step)
{
    guide().showStep(step, false);
}

void PreferencesGuideService::showLoginStepOnly()
{
    guide().showLoginStepOnly();
}

void PreferencesGuideService::showPreferencesWindow()
{
    prefsController().showWindow();
}

void PreferencesGuideService::showSmartSlideshowWindow()
{
    prefsController().showSmartSlideshowWindow();
}

void PreferencesGuideService::showTransitionSettings()
{
    prefsController().showTransitionSettings();
}

bool PreferencesGuideService::showPreferences(AppController *controller, const QString &pane)
{
    auto *service
        = controller ? dynamic_cast<PreferencesGuideService *>(controller->services().preferences.get()) : nullptr;
    if (!service)
        return false;
    static const QMap<QString, QString> panes {{QString(), PrefsController::ToolbarGeneral},
                                               {QStringLiteral("general"), PrefsController::ToolbarGeneral},
                                               {QStringLiteral("personal"), PrefsController::ToolbarPersonal},
                                               {QStringLiteral("sharing"), PrefsController::ToolbarSharing},
                                               {QStringLiteral("slideshow"), PrefsController::ToolbarSlideshow}};
    if (!panes.contains(pane))
        return false;
    PrefsController &prefs = service->prefsController();
    prefs.showWindow();
    prefs.setPrefViewByIdentifier(panes.value(pane), false);
    return true;
}

bool PreferencesGuideService::showGuide(AppController *controller, const QString &step)
{
    auto *service
        = controller ? dynamic_cast<PreferencesGuideService *>(controller->services().preferences.get()) : nullptr;
    bool ok = false;
    const int number = step.toInt(&ok);
    if (!service || !ok || (number != 0 && HandHoldingController::pageForStep(number).isEmpty()))
        return false;
    // Shown on request whatever the guide's switch and once-only flags say.
    service->guide().presentStep(number);
    return true;
}

bool PreferencesGuideService::showSmartSlideshows(AppController *controller, const QString &argument)
{
    auto *service
        = controller ? dynamic_cast<PreferencesGuideService *>(controller->services().preferences.get()) : nullptr;
    if (!service || !argument.isEmpty())
        return false;
    service->showSmartSlideshowWindow();
    return true;
}
