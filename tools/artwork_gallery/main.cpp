// Puts every generated image and sound of the resource folder on one labelled sheet: artwork_gallery OUTDIR
#include "ToolUsage.h"

#include <Bundle.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Columns = 8;
constexpr int CellWidth = 190;
constexpr int LabelHeight = 16;
// Limit for both sides of a drawn picture. It stays below CellWidth, so a picture of full width
// still has (190 - 160) / 2 = 15 pixels free on each side.
constexpr int MaxPicture = 160;

struct Entry
{
    // Images are stored without their extension and sounds with it: the label code in main tells
    // the two apart by the .wav ending.
    QString name;
    QImage image;
};

// A picture of a 16-bit mono WAV file: its waveform, white on dark, as wide as a cell. Null when the file
// is not such a WAV.
QImage waveform(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = file.readAll();
    // The samples start 8 bytes after this position, behind the chunk's four-letter id and its
    // 32-bit size.
    const qsizetype data = bytes.indexOf("data");
    if (!bytes.startsWith("RIFF") || data < 0 || qFromLittleEndian<quint16>(bytes.constData() + 34) != 16)
        return QImage();
    // Two bytes make a sample: with data at 36 in a file of 88244 bytes, (88244 - 36 - 8) / 2
    // gives 44100.
    const qsizetype count = (bytes.size() - data - 8) / 2;
    const auto sample
        = [&](qsizetype i) { return qFromLittleEndian<qint16>(bytes.constData() + data + 8 + 2 * i) / 32768.0; };
    QImage image(MaxPicture, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 30, 32));
    QPainter p(&image);
    p.setPen(QColor(120, 200, 255));
    for (int x = 0; x < MaxPicture && count > 0; ++x) {
        // Starting both at zero ties each line to the middle axis, so a column of silence, or one
        // that gets no sample of a very short sound, stays on that axis.
        double low = 0, high = 0;
        // The bounds of neighbouring columns meet, so no sample is skipped or used twice: 1600
        // samples give 10 to each of the 160 columns.
        for (qsizetype i = count * x / MaxPicture; i < count * (x + 1) / MaxPicture; ++i) {
            low = std::min(low, sample(i));
            high = std::max(high, sample(i));
        }
        // Full scale reaches 23 pixels to either side of the middle at 24. The values are
        // subtracted because y grows downwards.
        p.drawLine(QPointF(x + 0.5, 24 - high * 23), QPointF(x + 0.5, 24 - low * 23));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::white);
    // The length is the sample count over the rate read at byte 24: 44100 samples at 22050 per
    // second give 2000 ms. The lower limit of 1 avoids a division by zero.
    p.drawText(
        image.rect().adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignTop,
        QStringLiteral("%1 ms").arg(count * 1000 / std::max(1u, qFromLittleEndian<quint32>(bytes.constData() + 24))));
    return image;
}

// A cell's picture: small images enlarged to stay visible, large ones shrunk to the cell.
QSize shownSize(const QImage &image)
{
    QSizeF size = image.size();
    // A longest side under 24 grows towards 24, but at most four times: 16x16 becomes 24x24, 4x4
    // becomes 16x16. From 24 upwards the factor is 1.
    const double grow = std::min(4.0, std::max(1.0, 24.0 / std::max(1.0, std::max(size.width(), size.height()))));
    size *= grow;
    if (size.width() > MaxPicture || size.height() > MaxPicture)
        size.scale(MaxPicture, MaxPicture, Qt::KeepAspectRatio);
    // A long thin image can round to nothing, as 1000x2 scales to 160x0.32, so each side is kept
    // at one pixel or more.
    return size.toSize().expandedTo(QSize(1, 1));
}

} // namespace

int main(int argc, char **argv)
{
    if (const int answered = answerUsage(argc, argv, "artwork_gallery OUTDIR"); answered >= 0)
        return answered;
    // The sheet is drawn offscreen: no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Must come after the platform variable is set, which it reads when constructed, and before
    // argc is checked, because it removes Qt's own options from the arguments.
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
    // The sounds come last, each shown as its waveform.
    for (const QString &file : resources.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
        const QImage picture = waveform(resources.filePath(file));
        if (!picture.isNull())
            entries.push_back({file, picture});
    }
    if (entries.empty()) {
        std::fprintf(stderr, "no images in %s\n", qPrintable(resources.path()));
        return 1;
    }
    // The heights are needed before drawing, since the sheet is allocated at its full size. 17
    // entries make three rows, the last with a single cell.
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
        // The first cell of each later row moves y down by the height of the row just finished.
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
        const bool sound = entries[i].name.endsWith(QLatin1String(".wav"));
        const QString text = sound ? entries[i].name
                                   : QStringLiteral("%1 (%2x%3)")
                                         .arg(entries[i].name)
                                         .arg(entries[i].image.width())
                                         .arg(entries[i].image.height());
        // Cutting the middle keeps the start of the name and the size at the end readable.
        const QString label = QFontMetrics(font).elidedText(text, Qt::ElideMiddle, CellWidth - 6);
        p.drawText(QRect(cell.x() + 3, picture.bottom() + 4, CellWidth - 6, LabelHeight), Qt::AlignCenter, label);
    }
    p.end();
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    // The result is not looked at here: a folder that cannot be made shows up as a failed save
    // below.
    QDir().mkpath(outDir);
    const QString path = outDir + QStringLiteral("/artwork_gallery.png");
    if (!sheet.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s (%zu images and sounds)\n", qPrintable(path), entries.size());
    return 0;
}
