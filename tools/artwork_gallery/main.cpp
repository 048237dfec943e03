// Puts every generated image of the resource folder on one labelled sheet: artwork_gallery OUTDIR
#include <Bundle.h>

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Columns = 6;
constexpr int CellWidth = 190;
constexpr int LabelHeight = 16;
constexpr int MaxPicture = 160;

struct Entry
{
    QString name;
    QImage image;
};

// A cell's picture: small images enlarged to stay visible, large ones shrunk to the cell.
QSize shownSize(const QImage &image)
{
    QSizeF size = image.size();
    const double grow = std::min(4.0, std::max(1.0, 24.0 / std::max(1.0, std::max(size.width(), size.height()))));
    size *= grow;
    if (size.width() > MaxPicture || size.height() > MaxPicture)
        size.scale(MaxPicture, MaxPicture, Qt::KeepAspectRatio);
    return size.toSize().expandedTo(QSize(1, 1));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork_gallery OUTDIR\n");
        return 2;
    }
    const QDir resources(platform::Bundle::mainBundle().resourcePath());
    std::vector<Entry> entries;
    for (const QString &file :
         resources.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        QImage image(resources.filePath(file));
        if (!image.isNull())
            entries.push_back({QFileInfo(file).completeBaseName(), image});
    }
    if (entries.empty()) {
        std::fprintf(stderr, "no images in %s\n", qPrintable(resources.path()));
        return 1;
    }
    std::vector<int> rowHeights;
    for (size_t i = 0; i < entries.size(); i += Columns) {
        int h = 0;
        for (size_t j = i; j < std::min(entries.size(), i + Columns); ++j)
            h = std::max(h, shownSize(entries[j].image).height());
        rowHeights.push_back(h + LabelHeight + 16);
    }
    int height = 0;
    for (int h : rowHeights)
        height += h;
    QImage sheet(Columns * CellWidth, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(96, 96, 100));
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    p.setFont(font);
    int y = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int column = int(i % Columns), row = int(i / Columns);
        if (column == 0 && row > 0)
            y += rowHeights[row - 1];
        const QSize shown = shownSize(entries[i].image);
        const QRect cell(column * CellWidth, y, CellWidth, rowHeights[row]);
        // A checkerboard under each picture shows its transparency.
        const QRect picture(cell.x() + (CellWidth - shown.width()) / 2, cell.y() + 6, shown.width(), shown.height());
        for (int cy = picture.top(); cy < picture.bottom(); cy += 6)
            for (int cx = picture.left(); cx < picture.right(); cx += 6)
                p.fillRect(QRect(cx, cy, 6, 6).intersected(picture),
                           ((cx + cy) / 6) % 2 ? QColor(150, 150, 150) : QColor(120, 120, 120));
        p.drawImage(picture, entries[i].image);
        p.setPen(Qt::white);
        const QString label = QFontMetrics(font).elidedText(QStringLiteral("%1 (%2x%3)")
                                                                .arg(entries[i].name)
                                                                .arg(entries[i].image.width())
                                                                .arg(entries[i].image.height()),
                                                            Qt::ElideMiddle, CellWidth - 6);
        p.drawText(QRect(cell.x() + 3, picture.bottom() + 4, CellWidth - 6, LabelHeight), Qt::AlignCenter, label);
    }
    p.end();
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const QString path = outDir + QStringLiteral("/artwork_gallery.png");
    if (!sheet.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s (%zu images)\n", qPrintable(path), entries.size());
    return 0;
}
