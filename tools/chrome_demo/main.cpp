// Builds a skeleton of the main window (polished frame, breadcrumb strip, both columns with the handle
// between them, bottom strips) with a popup open over it, and saves what the screen shows:
//     chrome_demo OUTDIR
#include <Image.h>
#include <KXLeftColumn.h>
#include <KXPopupWindow.h>
#include <KXResizeStripes.h>
#include <KXRightColumn.h>
#include <PolishedWindow.h>
#include <View.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QPainter>

#include <cstdio>

namespace {

// A flipped view that draws with a function in top-down coordinates.
class DrawnView : public platform::View
{
public:
    DrawnView(const QRectF &frame, std::function<void(QPainter &, const QRectF &)> draw)
        : View(frame)
        , m_draw(std::move(draw))
    { }
    bool isFlipped() const override { return true; }

protected:
    void drawRect(const QRectF &) override { m_draw(*currentPainter(), bounds()); }

private:
    std::function<void(QPainter &, const QRectF &)> m_draw;
};

QImage art(const char *name)
{
    return platform::Image::imageNamed(QString::fromLatin1(name)).toQImage();
}

void drawThreePiece(QPainter &p, const QRectF &r, const char *left, const char *middle, const char *right)
{
    const QImage l = art(left), m = art(middle), rt = art(right);
    p.drawImage(QPointF(r.x(), r.y()), l);
    p.drawImage(QRectF(r.x() + l.width(), r.y(), r.width() - l.width() - rt.width(), m.height()), m);
    p.drawImage(QPointF(r.right() - rt.width(), r.y()), rt);
}

void drawText(QPainter &p, const QRectF &r, const QString &text, int size, int flags = Qt::AlignCenter)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(size);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(r.translated(0, 1), flags, text);
    p.setPen(Qt::white);
    p.drawText(r, flags, text);
}

void drawBreadCrumb(QPainter &p, const QRectF &b)
{
    drawThreePiece(p, b, "background_phoobar_left", "background_phoobar_middle", "background_phoobar_right");
    p.drawImage(QPointF(10, 3), art("photos_icon"));
    drawText(p, QRectF(32, 0, 140, b.height()), QObject::tr("Back to Photos"), 13, Qt::AlignVCenter | Qt::AlignLeft);
    p.drawImage(QPointF(150, 0), art("phoobar_arrow_divider"));
    drawText(p, QRectF(170, 0, 200, b.height()), QStringLiteral("Harbour at dusk.jpg"), 13,
             Qt::AlignVCenter | Qt::AlignLeft);
}

void drawGrid(QPainter &p, const QRectF &b)
{
    p.fillRect(b, QColor(38, 38, 38));
    const QColor tones[] = {QColor(120, 90, 60), QColor(70, 100, 130), QColor(110, 130, 80), QColor(150, 110, 120)};
    int i = 0;
    for (double y = 14; y + 90 < b.height(); y += 110)
        for (double x = 14; x + 120 < b.width(); x += 136, ++i) {
            p.fillRect(QRectF(x, y, 120, 90), tones[i % 4]);
            p.setPen(QColor(0, 0, 0, 120));
            p.drawRect(QRectF(x, y, 120, 90).adjusted(0.5, 0.5, -0.5, -0.5));
        }
}

void drawPreview(QPainter &p, const QRectF &b)
{
    p.fillRect(b, QColor(28, 28, 30));
    drawText(p, b.adjusted(0, 20, 0, 0), QObject::tr("Tags"), 13, Qt::AlignHCenter | Qt::AlignTop);
}

void drawPopup(QPainter &p, const QRectF &b)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 20, 22, 235));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    drawText(p, b.adjusted(0, 0, 0, -20), QObject::tr("Saving your library..."), 15);
    drawText(p, b.adjusted(0, 40, 0, 0), QObject::tr("This takes a moment."), 11);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chrome_demo OUTDIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }

    const double W = 980, H = 640, top = 56, bottom = 32, split = 600;
    PolishedWindow window(QRectF(60, 60, W, H));
    auto *content = new platform::View(QRectF(0, 0, W, H));
    window.setContentView(content);

    auto *crumb = new DrawnView(QRectF(12, H - top + 17, W - 24, 22), drawBreadCrumb);
    auto *left = new KXLeftColumn(QRectF(0, bottom, split, H - top - bottom));
    left->addSubview(new DrawnView(QRectF(0, 0, split, H - top - bottom), drawGrid));
    auto *right = new KXRightColumn(QRectF(split, bottom, W - split, H - top - bottom));
    right->addSubview(new DrawnView(QRectF(0, 0, W - split, H - top - bottom), drawPreview));
    auto *stripes = new KXResizeStripes(QRectF(split - 5, bottom, 10, H - top - bottom));
    stripes->setImage(art("column_resize_stripes"));
    auto *bottomStrip = new platform::View(QRectF(0, 0, split, bottom));
    auto *bottomRight = new platform::View(QRectF(split, 0, W - split - 60, bottom));
    auto *previewButton = new DrawnView(QRectF(W - 60, 4, 50, 24),
                                        [](QPainter &p, const QRectF &b) { drawText(p, b, QObject::tr("Info"), 11); });
    for (platform::View *v :
         std::initializer_list<platform::View *> {left, right, stripes, crumb, bottomStrip, bottomRight, previewButton})
        content->addSubview(v);
    stripes->setLeftColumnView(left);
    stripes->setRightColumnView(right);
    right->setResizeStripes(stripes);
    left->setOutlets({stripes, right, bottomStrip, bottomRight, previewButton, nullptr, nullptr});
    stripes->updateFrameOriginWithDeltaX(40);

    window.orderFront();
    KXPopupWindow popup(QRectF(0, 0, 360, 150));
    popup.setContentView(new DrawnView(QRectF(0, 0, 360, 150), drawPopup));
    popup.openWithParentWindow(&window, false);
    QApplication::processEvents();

    // What the screen shows: the darkened window over its black window, the popup over both.
    QImage shot(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::black);
    {
        QPainter p(&shot);
        p.setOpacity(window.alphaValue());
        p.drawPixmap(0, 0, window.grab());
        p.setOpacity(popup.alphaValue());
        const QPointF offset = popup.frame().topLeft() - window.frame().topLeft();
        p.drawPixmap(QPointF(offset.x(), H - offset.y() - popup.frame().height()), popup.grab());
    }
    const QString path = outDir + QStringLiteral("/chrome_demo.png");
    if (!shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    popup.closeWithAnimation(false);
    return 0;
}
