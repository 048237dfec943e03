#pragma once

#include "ShellServices.h"

#include <memory>

class AppController;
class HandHoldingController;
class PrefsController;

// The preferences window and the getting-started guide as the shell reaches them. Both are made on first
// use and live until the program ends; their windows are hidden and shown, never made again.
class PreferencesGuideService : public PreferencesService
{
public:
    explicit PreferencesGuideService(AppController *controller);
    ~PreferencesGuideService() override;

    void enableSharingOnStartup() override;
    bool preferencesWindowVisible() const override;
    bool guideShown() const override;
    void showGuideStep(int step) override;
    void showLoginStepOnly() override;
    void showPreferencesWindow() override;
    void showSmartSlideshowWindow() override;
    void showTransitionSettings() override;

    PrefsController &prefsController();
    HandHoldingController &guide();

    // What `--show` opens: "preferences" with an optional pane (general, personal, sharing, slideshow),
    // "guide" with a step number, and "smart-slideshows". False for an argument that names nothing.
    static bool showPreferences(AppController *controller, const QString &pane);
    static bool showGuide(AppController *controller, const QString &step);
    // "smart-slideshows": the smart-slideshow sheet as the menu command shows it.
    static bool showSmartSlideshows(AppController *controller, const QString &argument);

private:
    AppController *m_controller;
    std::unique_ptr<PrefsController> m_prefs;
    std::unique_ptr<HandHoldingController> m_guide;
};
