/*
 * Turns a help path into a file URL under the help folder and shows that page in one reusable
 * window. showPage makes the window through build when there is none, then loads the page or puts
 * a message in its place. A clicked link comes back through followLink, which sends local pages to
 * showPage again, so they pass the same folder check. The window, its browser and the missing-page
 * text are the state these steps share.
 */
#include "HelpViewer.h"

#include <Bundle.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString HelpFolder = QStringLiteral("Help");

QString helpRoot()
{
    return QDir::cleanPath(platform::Bundle::mainBundle().resourcePath() + u'/' + HelpFolder);
}

// Whether a local file lies inside the help folder.
bool insideHelp(const QString &file)
{
    // The added slash keeps a neighbour out: with a root ending in "Help", a path in "HelpOld"
    // does not match "Help/". The file is cleaned first, so ".." steps are folded before the
    // prefix is compared.
    const QString root = helpRoot() + u'/';
    return QDir::cleanPath(file).startsWith(root);
}

QString pageName(const QUrl &page)
{
    return QDir(helpRoot()).relativeFilePath(page.toLocalFile());
}

} // namespace

HelpViewer &HelpViewer::shared()
{
    // Made on the heap and never deleted, so no destructor of it runs at exit after the
    // application object is gone.
    static HelpViewer *viewer = new HelpViewer;
    return *viewer;
}

HelpViewer::HelpViewer() = default;

QUrl HelpViewer::pageForPath(const QString &path)
{
    // A page, and after a '#' the id of a section of it.
    static const QRegularExpression allowed(QStringLiteral("^([A-Za-z0-9_/-]*)(?:#([A-Za-z0-9_-]*))?$"));
    // The pattern has no dot in it, so neither ".." nor a file extension can come in with a path.
    const QRegularExpressionMatch parts = allowed.match(path);
    if (!parts.hasMatch())
        return QUrl();
    QString name = parts.captured(1);
    // "/help/desktop/faces/" becomes "desktop/faces/" here and "desktop/faces" after the loop,
    // which gives desktop/faces.html. A bare "/help/" leaves nothing and is refused below.
    name.remove(QRegularExpression(QStringLiteral("^/*(help/)?")));
    while (name.endsWith(u'/'))
        name.chop(1);
    if (name.isEmpty() || name.contains(QStringLiteral("//")))
        return QUrl();
    QUrl page = QUrl::fromLocalFile(helpRoot() + u'/' + name + QStringLiteral(".html"));
    if (const QString section = parts.captured(2); !section.isEmpty())
        page.setFragment(section);
    return page;
}

void HelpViewer::build()
{
    auto *window = new QWidget(nullptr, Qt::Window);
    // Closing the window deletes it along with the browser inside it. m_window is a QPointer and
    // turns null then, but m_browser does not, so m_browser may be used only while m_window is
    // set.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(tr("Corvane Help"));
    window->resize(640, 560);
    m_browser = new QTextBrowser(window);
    // Every link comes to followLink, which keeps to the help folder and secure web pages.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) { followLink(link); });
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, window, &QWidget::close);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    m_window = window;
}

void HelpViewer::showPage(const QUrl &page)
{
    // Null on first use and again after the user has closed the window.
    if (!m_window)
        build();
    const QString file = page.toLocalFile();
    if (page.isLocalFile() && insideHelp(file) && QFileInfo(file).isFile()) {
        m_missing.clear();
        // The source is set first, since the title read next belongs to the document then loaded.
        m_browser->setSource(page, QTextDocument::HtmlResource);
        const QString title = m_browser->documentTitle();
        m_window->setWindowTitle(title.isEmpty() ? tr("Corvane Help") : tr("Corvane Help: %1").arg(title));
    } else {
        m_missing = tr("The help page \u201c%1\u201d is not installed with Corvane.")
                        .arg(page.isLocalFile() ? pageName(page) : page.toString());
        // setPlainText leaves the browser's source as it was, so the former page is dropped here.
        m_browser->setSource(QUrl());
        m_browser->setPlainText(m_missing + u'\n' + u'\n'
                                + tr("The help pages are in %1; reinstalling Corvane puts them back.")
                                      .arg(QDir::toNativeSeparators(helpRoot())));
        m_window->setWindowTitle(tr("Corvane Help"));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Shown and laid out at its size, the page goes to its section.
    if (m_missing.isEmpty() && page.hasFragment())
        m_browser->scrollToAnchor(page.fragment());
}

void HelpViewer::followLink(const QUrl &link)
{
    // A relative link counts from the page shown: "sharing.html" in desktop/faces.html leads to
    // desktop/sharing.html. An absolute link stays as it is.
    const QUrl resolved = m_browser->source().resolved(link);
    if (resolved.isLocalFile()) {
        showPage(resolved);
        return;
    }
    // A link with any other scheme, plain http included, is ignored without a message.
    if (resolved.scheme() == QLatin1String("https") && !resolved.host().isEmpty())
        QDesktopServices::openUrl(resolved);
}
