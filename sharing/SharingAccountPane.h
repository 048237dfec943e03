#pragma once

#include <NotificationCenter.h>
#include <ObserverToken.h>

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class SharingAccountService;

// The sharing pane of the preferences: a form with a tab to register a new account ("1") and one to sign in
// to an existing one ("2"), or, once signed in, a view that confirms that sharing is enabled and offers to
// sign out. It keeps the account's e-mail address in the defaults and its password in the secret store
// (never in the defaults); the sharing manager does the requests and announces their outcome.
//
// Until the preferences window takes it over, it is a window of its own.
class SharingAccountPane : public QWidget
{
    Q_OBJECT

public:
    enum ActiveView { FormView = 0, SignedInView = 1 };

    explicit SharingAccountPane(SharingAccountService &service, QWidget *parent = nullptr);
    ~SharingAccountPane() override;

    // Signs a user who was signed in before in again, in the background.
    void enableSharingOnStartup();
    // Submits the tab shown.
    void enableSharing();
    // Signs in as the Existing Account tab does when the user fills it in and presses Enable Sharing.
    void signIn(const QString &email, const QString &password);
    void logout();
    void setEnablingSharing(bool enabling);
    bool enablingSharing() const { return vrk_enablingSharing; }
    void setActiveSharingView(ActiveView view, bool animate);
    ActiveView activeSharingView() const { return m_activeView; }
    // Whether the last change of view was animated (a fade of 0.25 s).
    bool lastViewChangeAnimated() const { return m_lastChangeAnimated; }
    // 1 register, 2 sign in.
    int selectedTab() const;
    void selectTab(int identifier);
    void browseToVRKHome();

    QTabWidget *vrk_tabView = nullptr;
    QLineEdit *vrk_signupFullNameTextField = nullptr;
    QLineEdit *vrk_signupEmailTextField = nullptr;
    QLineEdit *vrk_signupPasswordTextField = nullptr;
    QLineEdit *vrk_loginEmailTextField = nullptr;
    QLineEdit *vrk_loginPasswordTextField = nullptr;
    QProgressBar *vrk_enablingSharingStatusProgressIndicator = nullptr;
    QLabel *vrk_enablingSharingStatusTextField = nullptr;
    QPushButton *vrk_submitAndEnableSharingButton = nullptr;
    QLabel *vrk_errorIconImageView = nullptr;
    QWidget *vrk_enableSharingContainerView = nullptr;
    QWidget *vrk_enableSharingSuccessContainerView = nullptr;
    // Says that no usable sharing service is set up (the form is then switched off).
    QLabel *m_serviceNote = nullptr;
    // Why the password is not kept from one run to the next, when no keyring is available.
    QLabel *m_keyringNote = nullptr;
    QPushButton *m_logoutButton = nullptr;
    // What automatic sharing sends, and to whom, or that it is off.
    QLabel *m_autoshareSummary = nullptr;
    void updateAutoshareSummary();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void buildSignedInView();
    void vrkAuthenticationFinished(const platform::Notification &notice, bool succeeded);
    void controlTextDidChange();
    // Shows whether a sharing service is set up; false when none can be used.
    bool showServiceState();
    void fade(QWidget *in, QWidget *out);

    SharingAccountService &m_service;
    bool vrk_enablingSharing = false;
    ActiveView m_activeView = FormView;
    bool m_lastChangeAnimated = false;
    int m_shownTab = 0;
    std::vector<platform::ObserverToken> m_tokens;
    std::vector<platform::ObserverToken> m_observations;
};
