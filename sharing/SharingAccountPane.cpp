#include "SharingAccountPane.h"

#include "AutoshareSummary.h"
#include "CorvaneManager.h"
#include "ServiceSettings.h"
#include "SharingAccount.h"
#include "SharingAccountService.h"

#include <UserDefaults.h>

#include <QDesktopServices>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kFadeMilliseconds = 250;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // server messages are shown as they are, never as markup
    label->setWordWrap(true);
    return label;
}

} // namespace

SharingAccountPane::SharingAccountPane(SharingAccountService &service, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
{
    setWindowTitle(tr("Sharing"));
    auto *layout = new QVBoxLayout(this);
    buildForm();
    buildSignedInView();
    layout->addWidget(vrk_enableSharingContainerView);
    layout->addWidget(vrk_enableSharingSuccessContainerView);
    layout->addStretch(1);
    vrk_enableSharingSuccessContainerView->hide();
    showServiceState();

    auto &center = platform::NotificationCenter::defaultCenter();
    m_tokens.push_back(
        center.addObserver(CorvaneManager::AuthenticationSucceededNotification, nullptr,
                           [this](const platform::Notification &n) { vrkAuthenticationFinished(n, true); }));
    m_tokens.push_back(
        center.addObserver(CorvaneManager::AuthenticationFailedNotification, nullptr,
                           [this](const platform::Notification &n) { vrkAuthenticationFinished(n, false); }));
    m_observations.push_back(platform::UserDefaults::standardUserDefaults().observe(
        SharingAccount::AutomaticSharingDefaultsKey,
        [this](const platform::KeyValueChange &) { updateAutoshareSummary(); }));
    controlTextDidChange();
}

SharingAccountPane::~SharingAccountPane() = default;

void SharingAccountPane::showEvent(QShowEvent *event)
{
    updateAutoshareSummary(); // the people marked for sharing may have changed since
    QWidget::showEvent(event);
}

void SharingAccountPane::updateAutoshareSummary()
{
    if (m_autoshareSummary)
        m_autoshareSummary->setText(AutoshareSummary::text());
}

void SharingAccountPane::buildForm()
{
    vrk_enableSharingContainerView = new QWidget(this);
    auto *layout = new QVBoxLayout(vrk_enableSharingContainerView);

    m_serviceNote = plainLabel(QString(), vrk_enableSharingContainerView);
    m_serviceNote->hide();
    layout->addWidget(m_serviceNote);
    vrk_tabView = new QTabWidget(vrk_enableSharingContainerView);
    auto *signup = new QWidget;
    auto *signupForm = new QFormLayout(signup);
    vrk_signupFullNameTextField = new QLineEdit(signup);
    vrk_signupEmailTextField = new QLineEdit(signup);
    vrk_signupPasswordTextField = new QLineEdit(signup);
    vrk_signupPasswordTextField->setEchoMode(QLineEdit::Password);
    signupForm->addRow(tr("Full name:"), vrk_signupFullNameTextField);
    signupForm->addRow(tr("E-mail address:"), vrk_signupEmailTextField);
    signupForm->addRow(tr("Password:"), vrk_signupPasswordTextField);
    auto *login = new QWidget;
    auto *loginForm = new QFormLayout(login);
    vrk_loginEmailTextField = new QLineEdit(SharingAccount::email(), login);
    vrk_loginPasswordTextField = new QLineEdit(login);
    vrk_loginPasswordTextField->setEchoMode(QLineEdit::Password);
    loginForm->addRow(tr("E-mail address:"), vrk_loginEmailTextField);
    loginForm->addRow(tr("Password:"), vrk_loginPasswordTextField);
    vrk_tabView->addTab(signup, tr("New Account"));
    vrk_tabView->addTab(login, tr("Existing Account"));
    layout->addWidget(vrk_tabView);

    auto *status = new QHBoxLayout;
    vrk_errorIconImageView = new QLabel(vrk_enableSharingContainerView);
    vrk_errorIconImageView->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    vrk_errorIconImageView->hide();
    vrk_enablingSharingStatusProgressIndicator = new QProgressBar(vrk_enableSharingContainerView);
    vrk_enablingSharingStatusProgressIndicator->setRange(0, 0); // spins while a request runs
    vrk_enablingSharingStatusProgressIndicator->setMaximumWidth(60);
    vrk_enablingSharingStatusProgressIndicator->hide();
    vrk_enablingSharingStatusTextField = plainLabel(QString(), vrk_enableSharingContainerView);
    vrk_enablingSharingStatusTextField->hide();
    vrk_submitAndEnableSharingButton = new QPushButton(tr("Enable Sharing"), vrk_enableSharingContainerView);
    // The button keeps its place under the form, at its right, whatever the line under it says (progress, a
    // failure of several lines, nothing): a person goes back to where it was.
    auto *submit = new QHBoxLayout;
    submit->addStretch(1);
    submit->addWidget(vrk_submitAndEnableSharingButton);
    layout->addLayout(submit);
    status->addWidget(vrk_errorIconImageView, 0, Qt::AlignTop);
    status->addWidget(vrk_enablingSharingStatusProgressIndicator, 0, Qt::AlignTop);
    status->addWidget(vrk_enablingSharingStatusTextField, 1);
    layout->addLayout(status);
    m_keyringNote = plainLabel(QString(), vrk_enableSharingContainerView);
    m_keyringNote->hide();
    layout->addWidget(m_keyringNote);
    // Room the pane is given beyond what it needs goes under the form, which keeps its size.
    layout->addStretch(1);

    for (QLineEdit *field : {vrk_signupFullNameTextField, vrk_signupEmailTextField, vrk_signupPasswordTextField,
                             vrk_loginEmailTextField, vrk_loginPasswordTextField})
        connect(field, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    connect(vrk_tabView, &QTabWidget::currentChanged, this, [this](int index) {
        // The tabs stay as they are while a request runs.
        if (vrk_enablingSharing && index != m_shownTab) {
            vrk_tabView->setCurrentIndex(m_shownTab);
            return;
        }
        m_shownTab = index;
        controlTextDidChange();
    });
    connect(vrk_submitAndEnableSharingButton, &QPushButton::clicked, this, [this] { enableSharing(); });
    // Return in a field of the form presses the button, once the tab's fields are filled.
    for (QLineEdit *field : {vrk_signupFullNameTextField, vrk_signupEmailTextField, vrk_signupPasswordTextField,
                             vrk_loginEmailTextField, vrk_loginPasswordTextField})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (vrk_submitAndEnableSharingButton->isEnabled() && vrk_submitAndEnableSharingButton->isVisible())
                vrk_submitAndEnableSharingButton->animateClick();
        });
}

void SharingAccountPane::buildSignedInView()
{
    vrk_enableSharingSuccessContainerView = new QWidget(this);
    auto *layout = new QVBoxLayout(vrk_enableSharingSuccessContainerView);
    layout->addWidget(plainLabel(tr("Sharing is enabled. Photos you share are sent to your account on the web."),
                                 vrk_enableSharingSuccessContainerView));
    m_autoshareSummary = plainLabel(QString(), vrk_enableSharingSuccessContainerView);
    layout->addWidget(m_autoshareSummary);
    updateAutoshareSummary();
    auto *buttons = new QHBoxLayout;
    auto *home = new QPushButton(tr("Visit the Web Site"), vrk_enableSharingSuccessContainerView);
    m_logoutButton = new QPushButton(tr("Sign Out"), vrk_enableSharingSuccessContainerView);
    buttons->addWidget(home);
    buttons->addStretch();
    buttons->addWidget(m_logoutButton);
    layout->addLayout(buttons);
    connect(home, &QPushButton::clicked, this, [this] { browseToVRKHome(); });
    connect(m_logoutButton, &QPushButton::clicked, this, [this] { logout(); });
}

int SharingAccountPane::selectedTab() const
{
    return vrk_tabView->currentIndex() + 1;
}

void SharingAccountPane::selectTab(int identifier)
{
    vrk_tabView->setCurrentIndex(identifier - 1);
}

void SharingAccountPane::enableSharingOnStartup()
{
    const QString email = SharingAccount::email();
    if (email.isEmpty())
        return;
    // The keyring may first ask the user to unlock it: the library goes on opening meanwhile.
    SharingAccount::loadStoredPassword(email, [pane = QPointer<SharingAccountPane>(this)](bool found) {
        if (!pane || !found)
            return;
        pane->selectTab(2);
        if (SharingAccount::sharingEnabled())
            pane->enableSharing();
    });
}

bool SharingAccountPane::showServiceState()
{
    const QString problem = ServiceSettings::current().unavailableText();
    m_serviceNote->setText(problem);
    m_serviceNote->setVisible(!problem.isEmpty());
    vrk_tabView->setEnabled(problem.isEmpty());
    return problem.isEmpty();
}

void SharingAccountPane::signIn(const QString &email, const QString &password)
{
    selectTab(2);
    vrk_loginEmailTextField->setText(email);
    vrk_loginPasswordTextField->setText(password);
    enableSharing();
}

void SharingAccountPane::enableSharing()
{
    // Nothing is sent without a service, and the address and password never go to a service that is
    // neither this machine nor reached over TLS: the refusal ends the attempt as a failed sign-in does.
    if (!showServiceState()) {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            CorvaneManager::AuthenticationFailedNotification, nullptr,
            {{CorvaneManager::AuthenticationFinishedDescriptionKey,
              tr("Error: %1").arg(ServiceSettings::current().unavailableText())}});
        return;
    }
    const int tab = selectedTab();
    const QString fullName = vrk_signupFullNameTextField->text();
    const QString email = vrk_signupEmailTextField->text();
    const QString password = vrk_signupPasswordTextField->text();
    // The sign-in address is the defaults value; its password goes to the secret store only.
    if (tab == 2) {
        const QString loginEmail = vrk_loginEmailTextField->text().trimmed();
        SharingAccount::setEmail(loginEmail);
        const QString loginPassword = vrk_loginPasswordTextField->text();
        if (!loginPassword.isEmpty()) {
            m_keyringNote->hide();
            SharingAccount::storePassword(loginEmail, loginPassword,
                                          [pane = QPointer<SharingAccountPane>(this)](bool kept, const QString &why) {
                                              if (!pane)
                                                  return;
                                              pane->m_keyringNote->setText(why);
                                              pane->m_keyringNote->setVisible(!kept);
                                          });
        }
    }
    setEnablingSharing(true);
    if (tab == 1)
        m_service.registerUser(fullName, email, password);
    else
        m_service.verifyAuthentication();
}

void SharingAccountPane::setEnablingSharing(bool enabling)
{
    if (enabling == vrk_enablingSharing)
        return;
    vrk_enablingSharing = enabling;
    vrk_enablingSharingStatusTextField->setText(tr("Enabling sharing..."));
    vrk_enablingSharingStatusTextField->setVisible(enabling);
    vrk_enablingSharingStatusTextField->repaint();
    for (QWidget *field : std::initializer_list<QWidget *> {
             vrk_signupFullNameTextField, vrk_signupEmailTextField, vrk_signupPasswordTextField,
             vrk_loginEmailTextField, vrk_loginPasswordTextField, vrk_submitAndEnableSharingButton})
        field->setEnabled(!enabling);
    vrk_tabView->tabBar()->setEnabled(!enabling);
    vrk_enablingSharingStatusProgressIndicator->setVisible(enabling);
    vrk_errorIconImageView->hide();
    if (!enabling)
        controlTextDidChange();
    (selectedTab() == 1 ? vrk_signupFullNameTextField : vrk_loginEmailTextField)->setFocus();
}

void SharingAccountPane::vrkAuthenticationFinished(const platform::Notification &notice, bool succeeded)
{
    if (succeeded) {
        // Animated only when the user can see it happen.
        setActiveSharingView(SignedInView, isVisible());
        setEnablingSharing(false);
        SharingAccount::setSharingEnabled(true);
        return;
    }
    setEnablingSharing(false);
    vrk_errorIconImageView->show();
    vrk_enablingSharingStatusTextField->setText(
        notice.userInfo.value(CorvaneManager::AuthenticationFinishedDescriptionKey).toString());
    vrk_enablingSharingStatusTextField->show();
}

void SharingAccountPane::logout()
{
    if (m_service.sharingInProgress())
        return; // signing out would cut an upload short
    SharingAccount::setSharingEnabled(false);
    m_service.invalidateCurrentUser();
    setActiveSharingView(FormView, true);
    selectTab(2);
    vrk_loginEmailTextField->setFocus();
}

void SharingAccountPane::setActiveSharingView(ActiveView view, bool animate)
{
    if (view == m_activeView)
        return;
    m_activeView = view;
    m_lastChangeAnimated = animate;
    QWidget *in = view == FormView ? vrk_enableSharingContainerView : vrk_enableSharingSuccessContainerView;
    QWidget *out = view == FormView ? vrk_enableSharingSuccessContainerView : vrk_enableSharingContainerView;
    out->hide();
    in->show();
    if (animate)
        fade(in, out);
}

void SharingAccountPane::fade(QWidget *in, QWidget *out)
{
    (void)out; // hidden at once: the two views share the pane's place
    auto *effect = new QGraphicsOpacityEffect(in);
    in->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", in);
    animation->setDuration(kFadeMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QPropertyAnimation::finished, in, [in] { in->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SharingAccountPane::controlTextDidChange()
{
    bool filled;
    if (selectedTab() == 1)
        filled = !vrk_signupFullNameTextField->text().isEmpty() && !vrk_signupEmailTextField->text().isEmpty()
            && !vrk_signupPasswordTextField->text().isEmpty();
    else
        filled = !vrk_loginEmailTextField->text().isEmpty() && !vrk_loginPasswordTextField->text().isEmpty();
    vrk_submitAndEnableSharingButton->setEnabled(filled && !vrk_enablingSharing && m_serviceNote->isHidden());
}

void SharingAccountPane::browseToVRKHome()
{
    QUrl home = ServiceSettings::current().endpoint;
    home.setPath(QStringLiteral("/"));
    if (home.isValid() && !home.host().isEmpty())
        QDesktopServices::openUrl(home);
}
