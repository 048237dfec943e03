#pragma once

#include <QObject>
#include <QPointer>

class KXImageBox;
class QDialog;
class QLabel;
class QPushButton;
class QTextBrowser;
class QWidget;

// The About window: the program's version and copyright, the credits, and the licence in a sheet on request.
// Made on demand by the About command and dropped when its window closes, so the next command builds it anew.
class AboutWindowController : public QObject
{
    Q_OBJECT

public:
    // The controller while its window exists; made first when there is none. The caller shows the window.
    static AboutWindowController *aboutController();
    static AboutWindowController *existingController();

    QWidget *window() const { return m_window; }
    void showWindow();
    void showLicense();
    void hideLicense();

    // --- Outlets
    QTextBrowser *fTextView = nullptr;
    QTextBrowser *fLicenseView = nullptr;
    QLabel *fVersionField = nullptr;
    QLabel *fCopyrightField = nullptr;
    QPushButton *fLicenseButton = nullptr;
    QPushButton *fLicenseCloseButton = nullptr;
    QDialog *fLicenseSheet = nullptr;
    // The program's picture.
    KXImageBox *programImage = nullptr;

private:
    AboutWindowController();
    ~AboutWindowController() override;
    void awakeFromNib();
    void windowDidLoad();
    void windowWillClose();

    QPointer<QWidget> m_window;
};
