// A drag source as a file manager is one: a small window that starts a drag of the files named on its command
// line (as file URLs in "text/uri-list", offering copy, move and link) when the pointer is pressed in it. An
// argument with "://" goes in as the URL it is. It writes to its standard output, a line each:
//   "ready"             once the window shows;
//   "dragging"          when a press has started a drag;
//   "action ACTION"     whenever the window under the pointer changes its answer (copy, move, link, none); its
//                       own window answers link, so that a drag seen over it is known to be under way;
//   "dropped ACTION"    when the drag ends, with the action the drop took (none when it was refused).
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

const char *actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "none";
    }
}

void say(const char *what, Qt::DropAction action)
{
    std::printf("%s %s\n", what, actionName(action));
    std::fflush(stdout);
}

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls)
        : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("File drag source"));
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(200, 60, 160));
        setPalette(colours);
        setAcceptDrops(true);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) { say("action", action); });
        std::printf("dragging\n");
        std::fflush(stdout);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        say("dropped", done);
    }

    // Its own window answers link and takes nothing: a test moves over it first, until it reads "action link".
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    }

    void dropEvent(QDropEvent *event) override { event->ignore(); }

    void showEvent(QShowEvent *) override
    {
        QTimer::singleShot(0, this, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString &argument : app.arguments().mid(1))
        urls.append(argument.contains(QLatin1String("://")) ? QUrl(argument) : QUrl::fromLocalFile(argument));
    DragSource window(urls);
    window.setGeometry(0, 0, 120, 120);
    window.show();
    return app.exec();
}
