#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QTextBrowser;
class QWidget;

// The help that comes with the program: pages under the resource folder "Help", one per help path
// ("/help/desktop/faces/" is Help/desktop/faces.html), shown in a window of their own. Links between the pages
// stay in the window; a secure web link opens in the desktop's browser; a page that is not there is named in
// the window instead.
class HelpViewer : public QObject
{
    Q_OBJECT

public:
    // The one viewer, made on first use.
    static HelpViewer &shared();

    // The shipped page for a help path: its file URL (the file need not exist), with the section named after a
    // '#' ("/help/desktop/sharing/#automatic-sharing") as its fragment; empty for a path that names no page (one
    // that leaves the help folder, or holds anything but letters, digits, '-', '_' and '/', and in the section
    // anything but letters, digits, '-' and '_').
    static QUrl pageForPath(const QString &path);

    // Shows the page of a file URL under the help folder, at the section its fragment names, or says that it is
    // missing.
    void showPage(const QUrl &page);
    QWidget *window() const { return m_window; }
    QTextBrowser *browser() const { return m_browser; }
    // What the window says about a missing page (empty while a page shows).
    QString missingPageMessage() const { return m_missing; }

private:
    HelpViewer();
    void followLink(const QUrl &link);
    void build();

    QPointer<QWidget> m_window;
    QTextBrowser *m_browser = nullptr;
    QString m_missing;
};
