/*
 * Builds the About window in code and keeps at most one current controller for it.
 * aboutController() constructs the controller together with its hidden window, and showWindow()
 * then brings that window forward. Closing goes through an event filter into windowWillClose(),
 * which drops the shared pointer and schedules the controller's deletion, while the window deletes
 * itself. Credits and licence texts are read from the bundle's resources.
 */
#include "AboutWindowController.h"

#include <Bundle.h>
#include <KXImageBox.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#ifndef CORVANE_VERSION
// A build that defines its own version must give a quoted string literal, since awakeFromNib()
// passes it to QStringLiteral.
#define CORVANE_VERSION "1.0"
#endif

namespace {

AboutWindowController *fAboutBoxInstance = nullptr;
constexpr int IconSide = 96;

QString resourceText(const QString &name, const QString &type)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, type);
    QFile file(path);
    // A missing or unreadable resource yields an empty string, so its view stays blank and no
    // error is reported.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QTextBrowser *textView()
{
    // Made without a parent; the layout it is added to hands it to the window or the sheet, which
    // then owns it.
    auto *view = new QTextBrowser;
    // The texts are ours, but nothing in them opens anything: links are not followed.
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    return view;
}

// Tells the controller when its window closes.
class CloseWatcher : public QObject
{
public:
    CloseWatcher(QObject *parent, std::function<void()> closed)
        : QObject(parent)
        , m_closed(std::move(closed))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the window handles the event. The base class answers false, so
        // the close still goes ahead.
        if (event->type() == QEvent::Close)
            m_closed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_closed;
};

} // namespace

AboutWindowController *AboutWindowController::aboutController()
{
    if (!fAboutBoxInstance)
        fAboutBoxInstance = new AboutWindowController;
    return fAboutBoxInstance;
}

AboutWindowController *AboutWindowController::existingController()
{
    // Null when no About window is current; unlike aboutController() it creates nothing.
    return fAboutBoxInstance;
}

AboutWindowController::AboutWindowController()
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::WindowCloseButtonHint);
    // The window has no parent, so this is what frees it. m_window is a QPointer and turns null by
    // itself.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(tr("About Corvane"));
    window->setFixedSize(420, 460);
    m_window = window;

    // The program's picture fills its box.
    auto *icon = new KXImageBox(QRectF(0, 0, IconSide, IconSide));
    icon->setFixedSize(IconSide, IconSide);
    icon->setImage(
        QImage(platform::Bundle::mainBundle().pathForResource(QStringLiteral("icon"), QStringLiteral("png"))));
    programImage = icon;
    auto *name = new QLabel(QStringLiteral("Corvane"));
    QFont bold = name->font();
    // A 10-point default font becomes 16 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.6);
    bold.setBold(true);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    fVersionField = new QLabel;
    fVersionField->setAlignment(Qt::AlignCenter);
    fVersionField->setTextFormat(Qt::PlainText);
    fCopyrightField = new QLabel;
    fCopyrightField->setAlignment(Qt::AlignCenter);
    fCopyrightField->setTextFormat(Qt::PlainText);
    fTextView = textView();
    fLicenseButton = new QPushButton;

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10); // the button row is 400 points wide
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(name);
    layout->addWidget(fVersionField);
    layout->addWidget(fTextView, 1);
    layout->addWidget(fCopyrightField);
    auto *buttonRow = new QWidget;
    buttonRow->setFixedHeight(36);
    // The row has no layout, so awakeFromNib() must place the button by hand.
    fLicenseButton->setParent(buttonRow);
    layout->addWidget(buttonRow);

    fLicenseSheet = new QDialog(window, Qt::Sheet);
    fLicenseSheet->setWindowModality(Qt::WindowModal);
    fLicenseSheet->resize(400, 360);
    fLicenseView = textView();
    fLicenseCloseButton = new QPushButton(fLicenseSheet);
    auto *sheetLayout = new QVBoxLayout(fLicenseSheet);
    sheetLayout->addWidget(fLicenseView, 1);
    sheetLayout->addWidget(fLicenseCloseButton, 0, Qt::AlignRight);

    // Escape closes the window, as in any dialog (Close Window comes through the menu's key).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, window, &QWidget::close);
    connect(fLicenseButton, &QPushButton::clicked, this, [this] { showLicense(); });
    connect(fLicenseCloseButton, &QPushButton::clicked, this, [this] { hideLicense(); });
    window->installEventFilter(new CloseWatcher(this, [this] { windowWillClose(); }));
    // Runs last because it fills widgets that must already exist.
    awakeFromNib();
    windowDidLoad();
}

AboutWindowController::~AboutWindowController()
{
    // A new controller may have been made before this one's deferred deletion; the comparison
    // leaves its pointer alone.
    if (fAboutBoxInstance == this)
        fAboutBoxInstance = nullptr;
}

void AboutWindowController::awakeFromNib()
{
    fVersionField->setText(tr("Version %1").arg(QStringLiteral(CORVANE_VERSION)));
    fCopyrightField->setText(tr("Copyright © 2026 the Corvane developers"));
    fTextView->setHtml(resourceText(QStringLiteral("Credits"), QStringLiteral("html")));
    // The licence button fits its title, then grows by 10 points with its right edge kept.
    const int right = 400;
    fLicenseButton->setText(tr("License"));
    fLicenseButton->adjustSize();
    // With a fitted width of 80 the button becomes 90 wide and starts at x = 310, ending at 400.
    // That edge is the 420-point window less its two 10-point margins.
    const int width = fLicenseButton->width() + 10;
    fLicenseButton->setGeometry(right - width, 2, width, fLicenseButton->height());
}

void AboutWindowController::windowDidLoad()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

void AboutWindowController::showWindow()
{
    // The window can already be gone while the controller still waits for its deferred deletion.
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AboutWindowController::showLicense()
{
    fLicenseView->setPlainText(resourceText(QStringLiteral("License"), QStringLiteral("txt")));
    fLicenseCloseButton->setText(tr("OK"));
    // open() returns at once and blocks only the About window, not the whole program.
    fLicenseSheet->open();
}

void AboutWindowController::hideLicense()
{
    fLicenseSheet->hide();
    fLicenseSheet->done(QDialog::Accepted);
}

void AboutWindowController::windowWillClose()
{
    // The window deletes itself as it closes; the next About command builds a fresh one.
    if (fAboutBoxInstance == this)
        fAboutBoxInstance = nullptr;
    // Deferred because the call comes from inside CloseWatcher, a child of this controller;
    // deleting now would destroy the callback while it runs.
    deleteLater();
}
