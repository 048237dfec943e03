#pragma once

#include <NotificationCenter.h>
#include <ObserverToken.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class HandHoldingView;
class KXPopupWindow;
class KXPopupWindowParentWindow;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class SharingAccountPane;
class SharingAccountService;

// The getting-started guide: one step at a time, each the moment its trigger occurs, each at most once.
// Steps 1 to 10 are short pages of our own (resources/Handholding) shown in a popup over the main window
// with a heading, an optional Help button and Continue; step 0 is the account form that invites the user
// to share photos, left out when no sharing service is set up. Steps that arrive while another is open wait
// in a queue.
//
// The pages are local and static: links in them open nothing by themselves, nothing remote is loaded, and
// the Help button opens only the secure help address the settings name.
class HandHoldingController : public QObject
{
    Q_OBJECT

public:
    // Closing codes of hideStep.
    static constexpr int StepWindow = 11;
    static constexpr int LoginWindow = 0;
    // The sizes a page may ask for.
    static constexpr int MinimumSide = 200, MaximumSide = 1200;

    HandHoldingController(SharingAccountService &sharing, QObject *parent = nullptr);
    ~HandHoldingController() override;

    // The window the steps open over (the main window); none in tests.
    void setParentWindow(std::function<KXPopupWindowParentWindow *()> parent) { m_parentWindow = std::move(parent); }
    // Whether the face grid is the main view now (the tagged-face trigger).
    void setFaceGridShown(std::function<bool()> shown) { m_faceGridShown = std::move(shown); }
    // How long a step waits before it tries again to open over a window that shows another popup.
    int retryMilliseconds = 500;

    // The page file of a step ("01_faces_detected"...); empty for numbers without a page.
    static QString pageForStep(int step);
    // The guide from the start again: every step may show once more, and the guide is switched on.
    static void resetGuideSettings();
    // Follows the library's faces for the steps they trigger, once the guide is on (a guide made while it was
    // off starts here after a reset).
    void watchFaces();

    void showStep(int step, bool disregard);
    // Opens a step now, whatever the guide's switch and queue say (the program's --show command).
    void presentStep(int step);
    void hideStep(int which);
    void showLoginStepOnly();
    bool isShown() const { return !m_queue.isEmpty(); }
    const QList<int> &queue() const { return m_queue; }
    bool loginOnly() const { return m_loginOnly; }

    // A page title: "heading_width_height" with an optional "_helppath".
    struct PageTitle
    {
        QString heading;
        int width = 0;
        int height = 0;
        QString helpPath; // empty: no Help button
    };
    // Nothing when the title does not parse: fewer than three parts, an empty heading, or a size that is not
    // a whole number within MinimumSide ... MaximumSide.
    static std::optional<PageTitle> parseTitle(const QString &title);
    // Lays out and opens the step window for the loaded page; a title that does not parse is refused and
    // the step is passed over, so the queue moves on. False when refused.
    bool webViewDidReceiveTitle(const QString &title);

    void continueClicked() { hideStep(StepWindow); }
    void letsGoClicked() { hideStep(LoginWindow); }
    void skipClicked();
    void openHelpURL();
    QUrl helpURL() const { return m_helpURL; }
    void setHelpURL(const QUrl &url) { m_helpURL = url; }

    // Steps 1 and 5 from the library's face counts (all faces and the untagged ones, trashed ones left out).
    void faceCountsChanged(int allFaces, int untaggedFaces);
    int facesDetected() const { return m_facesDetected; }

    // --- Outlets
    KXPopupWindow *kxWindow = nullptr;
    HandHoldingView *kxView = nullptr;
    QTextBrowser *webview = nullptr;
    QLabel *kxTitle = nullptr;
    QPushButton *kxHelp = nullptr;
    QPushButton *kxContinue = nullptr;
    KXPopupWindow *kxLoginWindow = nullptr;
    QStackedWidget *loginFamilyWalkthroughTabView = nullptr;
    SharingAccountPane *accountForm = nullptr;
    QPushButton *skipButton = nullptr;
    QLabel *forgotPasswordTextField = nullptr;

    // The page shown in the step window (tests).
    int loginPage() const;
    QSize stepWindowSize() const;

private:
    std::function<KXPopupWindowParentWindow *()> m_parentWindow;
    std::function<bool()> m_faceGridShown;
    void buildStepWindow();
    void closeWindows();
    void openOverParent(KXPopupWindow *window);
    void buildLoginWindow();
    void loadPage(int step);
    void openStep(int step);
    void vrkAuthenticationFinished(bool succeeded);
    void observeFaces();
    void countFaces();

    QList<int> m_queue;
    bool m_loginOnly = false;
    QUrl m_helpURL;
    int m_facesDetected = 0;
    bool m_watchingFaces = false;
    std::vector<platform::ObserverToken> m_tokens;
};
