#include "HandHoldingController.h"

#include "HandHoldingView.h"
#include "HelpViewer.h"
#include "MenuCommands.h"

#include <Bundle.h>
#include <CorvaneManager.h>
#include <KXPopupWindow.h>
#include <KXPopupWindowParentWindow.h>
#include <ObjectManager.h>
#include <ServiceSettings.h>
#include <SharingAccountPane.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString EnableHandHoldingKey = QStringLiteral("EnableHandHolding");
const QString PagesFolder = QStringLiteral("Handholding");
const QString ResetPasswordPath = QStringLiteral("/help/reset-password/");
constexpr int LoginWidth = 520, LoginHeight = 470;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The queue's step that is the sign-in form rather than a page of the guide.
constexpr int LoginStep = 0;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

HandHoldingController::HandHoldingController(SharingAccountService &sharing, QObject *parent)
    : QObject(parent)
{
    buildStepWindow();
    accountForm = new SharingAccountPane(sharing);
    buildLoginWindow();
    auto &center = platform::NotificationCenter::defaultCenter();
    m_tokens.push_back(center.addObserver(CorvaneManager::AuthenticationSucceededNotification, nullptr,
                                          [this](const platform::Notification &) { vrkAuthenticationFinished(true); }));
    m_tokens.push_back(
        center.addObserver(CorvaneManager::AuthenticationFailedNotification, nullptr,
                           [this](const platform::Notification &) { vrkAuthenticationFinished(false); }));
    watchFaces();
    // File > Close Window on a step ends it as its own last button does; on the sign-in form opened alone, as
    // its Skip does.
    connect(kxWindow, &platform::Window::willClose, this, [this] {
        if (!m_queue.isEmpty() && m_queue.first() != LoginStep)
            hideStep(StepWindow);
    });
    connect(kxLoginWindow, &platform::Window::willClose, this, [this] {
        if (m_loginOnly)
            m_loginOnly = false;
        else if (!m_queue.isEmpty() && m_queue.first() == LoginStep)
            hideStep(LoginWindow);
    });
    // A step still open at the end leaves the main window before the main window goes.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { closeWindows(); });
}

void HandHoldingController::openOverParent(KXPopupWindow *window)
{
    KXPopupWindowParentWindow *parent = m_parentWindow ? m_parentWindow() : nullptr;
    if (!parent || window->popupParentWindow())
        return;
    if (window->openWithParentWindow(parent, true))
        return;
    // Another popup (the saving panel) is over the main window: the step opens once that one has gone,
    // rather than wait in the queue unseen while the menus stay locked for it.
    QTimer::singleShot(retryMilliseconds, this, [this, window] {
        const bool loginWanted = m_loginOnly || (!m_queue.isEmpty() && m_queue.first() == LoginStep);
        const bool stepWanted = !m_queue.isEmpty() && m_queue.first() != LoginStep;
        if (window == kxLoginWindow ? loginWanted : stepWanted)
            openOverParent(window);
    });
}

void HandHoldingController::closeWindows()
{
    kxWindow->closeWithAnimation(false);
    kxLoginWindow->closeWithAnimation(false);
}

HandHoldingController::~HandHoldingController()
{
    m_tokens.clear();
    // An open step leaves its parent window first, so that nothing there points at it any more.
    closeWindows();
    delete kxWindow;
    delete kxLoginWindow;
}

QString HandHoldingController::pageForStep(int step)
{
    // Step 4 shows the type-to-tag page; 7 and anything above 10 have none.
    static const QMap<int, QString> pages {{1, QStringLiteral("01_faces_detected")},
                                           {2, QStringLiteral("02_tagger_view")},
                                           {3, QStringLiteral("03_new_tag")},
                                           {4, QStringLiteral("07_type_to_tag")},
                                           {5, QStringLiteral("05_single_image_tagger")},
                                           {6, QStringLiteral("06_single_image_tagger")},
                                           {8, QStringLiteral("08_find_photos")},
                                           {9, QStringLiteral("09_create_boxes")},
                                           {10, QStringLiteral("10_tag_photos")}};
    return pages.value(step);
}

void HandHoldingController::buildStepWindow()
{
    kxWindow = new KXPopupWindow(QRectF(0, 0, 420, 300));
    kxView = new HandHoldingView(QRectF(0, 0, 420, 300));
    kxWindow->setContentView(kxView);
    auto *layout = new QVBoxLayout(kxView);
    layout->setContentsMargins(34, 28, 34, 34);
    layout->setSpacing(8);
    kxTitle = new QLabel(kxView);
    kxTitle->setTextFormat(Qt::PlainText);
    kxTitle->setFixedHeight(38);
    kxTitle->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: bold"));
    auto *shadow = new QGraphicsDropShadowEffect(kxTitle);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(2);
    kxTitle->setGraphicsEffect(shadow);
    layout->addWidget(kxTitle);
    layout->addSpacing(24);

    webview = new QTextBrowser(kxView);
    // Our own pages, shown as they are: no link is followed and nothing is fetched from anywhere.
    webview->setOpenLinks(false);
    webview->setOpenExternalLinks(false);
    webview->setFrameShape(QFrame::NoFrame);
    webview->setStyleSheet(QStringLiteral("background: transparent; color: #222"));
    layout->addWidget(webview, 1);

    auto *buttons = new QHBoxLayout;
    kxHelp = new QPushButton(tr("Help"), kxView);
    kxContinue = new QPushButton(tr("Continue"), kxView);
    kxContinue->setDefault(true);
    buttons->addWidget(kxHelp);
    buttons->addStretch(1);
    buttons->addWidget(kxContinue);
    layout->addLayout(buttons);
    connect(kxHelp, &QPushButton::clicked, this, [this] { openHelpURL(); });
    connect(kxContinue, &QPushButton::clicked, this, [this] { continueClicked(); });
}

void HandHoldingController::buildLoginWindow()
{
    kxLoginWindow = new KXPopupWindow(QRectF(0, 0, LoginWidth, LoginHeight));
    auto *content = new HandHoldingView(QRectF(0, 0, LoginWidth, LoginHeight));
    kxLoginWindow->setContentView(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(34, 28, 34, 34);
    auto *title = plainLabel(tr("Share your photos"), content);
    title->setFixedHeight(38);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: bold"));
    layout->addWidget(title);
    layout->addSpacing(24);
    loginFamilyWalkthroughTabView = new QStackedWidget(content);
    layout->addWidget(loginFamilyWalkthroughTabView, 1);

    // 0: the account form.
    auto *form = new QWidget;
    auto *formLayout = new QVBoxLayout(form);
    auto *invitation = plainLabel(
        tr("Sign up for a free account, or sign in to the one you have, to share photos with the people in them."),
        form);
    // Without a service the form says so itself, and there is nothing to invite to.
    invitation->setVisible(ServiceSettings::current().isUsable());
    formLayout->addWidget(invitation);
    formLayout->addWidget(accountForm, 1);
    forgotPasswordTextField = new QLabel(form);
    forgotPasswordTextField->setTextFormat(Qt::RichText);
    forgotPasswordTextField->setTextInteractionFlags(Qt::TextBrowserInteraction);
    forgotPasswordTextField->setOpenExternalLinks(false);
    const QUrl reset = MenuCommands::helpPageAddress(ResetPasswordPath);
    if (!reset.isEmpty()) {
        forgotPasswordTextField->setText(
            QStringLiteral("<a href=\"%1\" style=\"color:#1a4fd6\">%2</a>")
                .arg(reset.toString(QUrl::FullyEncoded).toHtmlEscaped(), tr("Forgot your password?").toHtmlEscaped()));
        // Only this address, and only on the user's click.
        connect(forgotPasswordTextField, &QLabel::linkActivated, this,
                [reset](const QString &) { QDesktopServices::openUrl(reset); });
    }
    formLayout->addWidget(forgotPasswordTextField);
    skipButton = new QPushButton(tr("Skip"), form);
    auto *formButtons = new QHBoxLayout;
    formButtons->addStretch(1);
    formButtons->addWidget(skipButton);
    formLayout->addLayout(formButtons);
    connect(skipButton, &QPushButton::clicked, this, [this] { skipClicked(); });
    loginFamilyWalkthroughTabView->addWidget(form);

    // 1: success; 2: closing. A message and the one button that ends the form.
    const auto addMessagePage = [this](const QString &message, const QString &buttonTitle, bool isDefault,
                                       void (HandHoldingController::*clicked)()) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(plainLabel(message, page));
        layout->addStretch(1);
        auto *button = new QPushButton(buttonTitle, page);
        button->setDefault(isDefault);
        layout->addWidget(button, 0, Qt::AlignRight);
        connect(button, &QPushButton::clicked, this, [this, clicked] { (this->*clicked)(); });
        loginFamilyWalkthroughTabView->addWidget(page);
    };
    // Nothing goes out on its own until the user asks for it in the preferences, so the page says where.
    addMessagePage(tr("Sharing is enabled. Select photos and press the share button to share them. Photos of people "
                      "marked for sharing go out on their own only once \"Share new photos of people marked for "
                      "sharing automatically\" is on in Preferences > General."),
                   tr("Continue"), false, &HandHoldingController::skipClicked);
    addMessagePage(tr("You are all set. Corvane finds the faces in your photos: name them, and find, show and share "
                      "your photos by the people in them."),
                   tr("Let's go"), true, &HandHoldingController::letsGoClicked);
}

int HandHoldingController::loginPage() const
{
    return loginFamilyWalkthroughTabView->currentIndex();
}

QSize HandHoldingController::stepWindowSize() const
{
    return kxWindow->frame().size().toSize();
}

void HandHoldingController::showStep(int step, bool disregard)
{
    if (!defaults().boolForKey(EnableHandHoldingKey)) {
        m_queue.clear();
        return;
    }
    // Without a sharing service there is no account to make: the guide leaves its account form out.
    if (step == 0 && !ServiceSettings::current().isUsable())
        return;
    if (!disregard) {
        m_queue.append(step);
        if (m_queue.size() > 1)
            return; // it waits for the step on screen
    }
    openStep(step);
}

void HandHoldingController::presentStep(int step)
{
    m_queue = {step};
    openStep(step);
}

void HandHoldingController::openStep(int step)
{
    if (step != 0) {
        loadPage(step);
        return;
    }
    m_loginOnly = false;
    loginFamilyWalkthroughTabView->setCurrentIndex(0);
    openOverParent(kxLoginWindow);
}

void HandHoldingController::loadPage(int step)
{
    const QString page = pageForStep(step);
    const QString path = page.isEmpty()
        ? QString()
        : platform::Bundle::mainBundle().pathForResource(page, QStringLiteral("html"), PagesFolder);
    if (path.isEmpty()) {
        std::fprintf(stderr, "corvane: the guide has no page for step %d\n", step);
        webViewDidReceiveTitle(QString());
        return;
    }
    webview->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    webViewDidReceiveTitle(webview->documentTitle());
}

std::optional<HandHoldingController::PageTitle> HandHoldingController::parseTitle(const QString &title)
{
    const QStringList parts = title.split(u'_');
    if (parts.size() < 3)
        return std::nullopt;
    PageTitle parsed;
    parsed.heading = parts[0].trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (parsed.heading.isEmpty() || !digits.match(parts[1]).hasMatch() || !digits.match(parts[2]).hasMatch())
        return std::nullopt;
    parsed.width = parts[1].toInt();
    parsed.height = parts[2].toInt();
    for (int side : {parsed.width, parsed.height})
        if (side < MinimumSide || side > MaximumSide)
            return std::nullopt;
    if (parts.size() > 3) {
        // A path under the help site, nothing more: no scheme, host, query or way out of it.
        static const QRegularExpression path(QStringLiteral("^[A-Za-z0-9/.-]+$"));
        const QString help = parts[3];
        if (!path.match(help).hasMatch() || help.contains(QStringLiteral("..")) || help.startsWith(u'/'))
            return std::nullopt;
        parsed.helpPath = help;
    }
    return parsed;
}

bool HandHoldingController::webViewDidReceiveTitle(const QString &title)
{
    const std::optional<PageTitle> parsed = parseTitle(title);
    if (!parsed) {
        // A page we cannot lay out is passed over rather than left waiting in the queue for ever.
        std::fprintf(stderr, "corvane: a guide page has a title that does not parse\n");
        if (!m_queue.isEmpty())
            m_queue.removeFirst();
        if (!m_queue.isEmpty())
            showStep(m_queue.first(), true);
        return false;
    }
    kxTitle->setText(parsed->heading);
    QRectF frame = kxWindow->frame();
    frame.setSize(QSizeF(parsed->width, parsed->height));
    kxWindow->setFrame(frame, false);
    if (parsed->helpPath.isEmpty()) {
        kxHelp->hide();
    } else {
        // The help site that the settings name, else the page that comes with the program.
        const QUrl site = MenuCommands::helpPageAddress(u'/' + parsed->helpPath);
        const QUrl help = site.isEmpty() ? HelpViewer::pageForPath(parsed->helpPath) : site;
        kxHelp->setVisible(!help.isEmpty());
        if (!help.isEmpty())
            setHelpURL(help);
    }
    kxContinue->setDefault(true);
    kxView->setNeedsDisplay(true);
    openOverParent(kxWindow);
    kxContinue->setFocus();
    return true;
}

void HandHoldingController::hideStep(int which)
{
    if (which == StepWindow)
        kxWindow->closeWithAnimation(true);
    else if (which == LoginWindow)
        kxLoginWindow->closeWithAnimation(true);
    if (!m_queue.isEmpty())
        m_queue.removeFirst();
    if (!m_queue.isEmpty())
        showStep(m_queue.first(), true);
}

void HandHoldingController::showLoginStepOnly()
{
    m_loginOnly = true;
    loginFamilyWalkthroughTabView->setCurrentIndex(0);
    accountForm->selectTab(2);
    openOverParent(kxLoginWindow);
}

void HandHoldingController::skipClicked()
{
    if (m_loginOnly) {
        // Opened alone, outside the guide's queue: closing it leaves the queue as it is.
        m_loginOnly = false;
        kxLoginWindow->closeWithAnimation(true);
        return;
    }
    loginFamilyWalkthroughTabView->setCurrentIndex(2);
}

void HandHoldingController::openHelpURL()
{
    if (m_helpURL.isLocalFile())
        HelpViewer::shared().showPage(m_helpURL);
    else if (m_helpURL.isValid() && m_helpURL.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(m_helpURL);
}

void HandHoldingController::vrkAuthenticationFinished(bool succeeded)
{
    // The form shows a failure itself (error icon, the manager's words as plain text).
    if (succeeded && kxLoginWindow->isVisible())
        loginFamilyWalkthroughTabView->setCurrentIndex(1);
}

void HandHoldingController::faceCountsChanged(int allFaces, int untaggedFaces)
{
    const bool on = defaults().boolForKey(EnableHandHoldingKey);
    if (m_facesDetected == 0 && untaggedFaces > 0 && on && !defaults().boolForKey(QStringLiteral("Hand_FD"))) {
        defaults().setBool(true, QStringLiteral("Hand_FD"));
        showStep(1, false);
    }
    const int tagged = allFaces - untaggedFaces;
    // The step that sends the user to name faces one photo at a time waits for faces to name: right after the last
    // one was named it would stand over an empty face grid, in front of the step that the naming brings, and the
    // two would take the keys one after the other.
    if (on && !defaults().boolForKey(QStringLiteral("Hand_EncourageSIT")) && tagged > 19 && untaggedFaces > 0
        && m_faceGridShown && m_faceGridShown()) {
        defaults().setBool(true, QStringLiteral("Hand_EncourageSIT"));
        showStep(5, false);
    }
    m_facesDetected = allFaces;
}

void HandHoldingController::countFaces()
{
    // Once both steps are decided (or the face grid is not in front) there is nothing to count for.
    const bool firstFacesPending = !defaults().boolForKey(QStringLiteral("Hand_FD"));
    const bool taggedFacesPending
        = !defaults().boolForKey(QStringLiteral("Hand_EncourageSIT")) && m_faceGridShown && m_faceGridShown();
    if (!firstFacesPending && !taggedFacesPending)
        return;
    int all = 0, untagged = 0;
    for (const auto &box : ObjectManager::sharedManager().boxes()) {
        if (!box || box->trash())
            continue;
        ++all;
        if (!box->isTagged())
            ++untagged;
    }
    faceCountsChanged(all, untagged);
}

void HandHoldingController::resetGuideSettings()
{
    for (const char *flag : {"SeenGettingStarted", "Hand_FD", "Hand_TagV", "Hand_NewT", "Hand_TagM",
                             "Hand_EncourageSIT", "Hand_SIT", "Hand_PV", "Hand_CTBoxes", "Hand_TP"})
        defaults().removeObjectForKey(QString::fromLatin1(flag));
    defaults().setBool(true, EnableHandHoldingKey);
}

void HandHoldingController::watchFaces()
{
    if (m_watchingFaces || !defaults().boolForKey(EnableHandHoldingKey))
        return;
    m_watchingFaces = true;
    observeFaces();
}

void HandHoldingController::observeFaces()
{
    auto &library = ObjectManager::sharedManager();
    int all = 0;
    for (const auto &box : library.boxes())
        all += box && !box->trash() ? 1 : 0;
    m_facesDetected = all;
    // Faces are found and named through changes announced as "photos" and "tags".
    for (const QString &key : {QStringLiteral("photos"), QStringLiteral("tags")})
        m_tokens.push_back(library.observe(key, [this](const platform::KeyValueChange &) { countFaces(); }));
}
