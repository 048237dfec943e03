// render_gallery OUTDIR: draws what the image and drawing helpers make into PNG files to look at.
#include "ToolUsage.h"

#include <AttributedString.h>
#include <Badger.h>
#include <GraphicsContext.h>
#include <Image.h>
#include <KXImageAdditions.h>
#include <Utilities.h>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace platform;

namespace {

// The gallery's flipped pages show pictures upright, so the pictures are drawn as flipped images.
Image flippedImageOf(const Image &image)
{
    // The flag is set on a copy, so the caller's picture can still be drawn unflipped on other
    // pages.
    Image copy = image.copy();
    copy.setFlipped(true);
    return copy;
}

void show(const Image &image, const QRectF &rect)
{
    image.drawInRect(rect);
}

// A page to draw on: white, with a caption line at the top.
QImage page(int w, int h, bool flipped, const QString &caption, const std::function<void()> &draw)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(236, 236, 236));
    {
        // The inner block ends the context's life before the caption's painter opens on the same
        // image, since a QImage takes one active painter at a time.
        GraphicsContext context(&image, flipped);
        GraphicsContext::saveGraphicsState();
        // The drawing helpers that `draw` calls are given no context; they draw into the current
        // one, so it must be set before `draw` runs and put back after.
        GraphicsContext::setCurrentContext(&context);
        draw();
        GraphicsContext::restoreGraphicsState();
    }
    // A plain QPainter counts y downwards whatever `flipped` says, which keeps the caption at the
    // top of both kinds of page.
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawText(QRect(4, 0, w - 8, 16), Qt::AlignLeft | Qt::AlignVCenter, caption);
    return image;
}

// A picture whose orientation shows: four coloured quadrants and an "F" in the top-left one.
QImage testPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    // The right and lower quadrants take the remainder, not another half, so an odd size leaves no
    // strip unpainted: a width of 5 is split into 2 and 3.
    p.fillRect(0, 0, w / 2, h / 2, QColor(200, 40, 40));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(40, 160, 60));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(40, 70, 200));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(230, 200, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The "F" is measured in 24ths of the height. At 1600 by 1200 the unit is 50: a stem of 100 by
    // 450, a top bar 300 wide and a middle bar 200 wide, starting at (192, 96) and so ending
    // inside the 800 by 600 quadrant.
    const qreal u = h / 24.0;
    p.drawRect(QRectF(w * 0.12, h * 0.08, 2 * u, 9 * u));
    p.drawRect(QRectF(w * 0.12, h * 0.08, 6 * u, 2 * u));
    p.drawRect(QRectF(w * 0.12, h * 0.08 + 4 * u, 4 * u, 2 * u));
    return image;
}

void label(const QString &text, qreal x, qreal y, qreal w, bool flipped)
{
    TextAttributes attributes;
    attributes.font = Font::systemFontOfSize(10);
    AttributedString(text, attributes).drawInRect(QRectF(x, flipped ? y : y, w, 14));
}

QImage cellOverlays(const Image &photo)
{
    return page(560, 300, true, "Cell overlays (flipped view): queued, loading, not found; narrow cells; frames", [&] {
        const char *names[] = {"queued", "loading", "not found"};
        for (int i = 0; i < 3; ++i) {
            // Cells are 160 wide and begin 180 apart, at 20, 200 and 380, so the last ends at 540
            // on a page of 560.
            const QRectF cell(20 + i * 180, 30, 160, 120);
            show(flippedImageOf(photo), cell);
            if (i == 0)
                Utilities::drawQueuedForFacialDetectionOverlayInRect(cell);
            else if (i == 1)
                Utilities::drawImageLoadingOverlayInRect(cell);
            else
                Utilities::drawImageNotFoundOverlayInRect(cell);
            // In a flipped view y grows downwards, so bottom() + 2, here 152, puts the name just
            // below its cell.
            label(names[i], cell.x(), cell.bottom() + 2, 160, true);
        }
        // The same three overlays in the same order, now in cells 48 wide, to show how they fit
        // where there is little room.
        for (int i = 0; i < 3; ++i) {
            const QRectF cell(20 + i * 60, 190, 48, 48);
            show(flippedImageOf(photo), cell);
            if (i == 0)
                Utilities::drawQueuedForFacialDetectionOverlayInRect(cell);
            else if (i == 1)
                Utilities::drawImageLoadingOverlayInRect(cell);
            else
                Utilities::drawImageNotFoundOverlayInRect(cell);
        }
        // The outlines are drawn after the photo so that they lie on top of it. The selection
        // gradient has no photo under it.
        const QRectF plain(220, 190, 64, 48), chosen(310, 190, 64, 48), gradient(400, 190, 120, 48);
        show(flippedImageOf(photo), plain);
        Utilities::drawPhotoOutlineForRect(plain, false);
        show(flippedImageOf(photo), chosen);
        Utilities::drawPhotoOutlineForRect(chosen, true);
        Utilities::drawSelectionGradientForRect(gradient);
        label("unselected", 220, 244, 80, true);
        label("selected", 310, 244, 80, true);
        label("selection gradient", 400, 244, 120, true);
    });
}

QImage tagFrames(const Image &face)
{
    return page(
        420, 150, true, "Tag frames (flipped view): unselected, selected, missing photo, drag image at 0.75", [&] {
            const QRectF cells[]
                = {QRectF(20, 40, 80, 80), QRectF(120, 40, 80, 80), QRectF(220, 40, 80, 80), QRectF(320, 40, 80, 80)};
            // Each of the other three calls differs from this first one in a single argument, in
            // the order of the caption: the first flag for selected, the last flag for the missing
            // photo, then the 0.75 of the drag image.
            drawTagInRect(face, cells[0], false, true, true, true);
            drawTagInRect(face, cells[1], true, true, true, true);
            drawTagInRect(face, cells[2], false, true, true, false);
            drawTagInRect(face, cells[3], false, true, true, true, 0.75f);
        });
}

QImage framedImages(const Image &photo)
{
    return page(560, 180, false, "Framed images, rotation 0, 90, 180, 270: rounded, shadowed, outlined (y-up)", [&] {
        for (int i = 0; i < 4; ++i) {
            // A quarter turn swaps the sides of the 4:3 photo, so at 90 and 270 degrees the target
            // is 90 by 120 instead of 120 by 90 and the picture is not squeezed.
            const bool quarter = i % 2 == 1;
            const QRectF dest(20 + i * 135, 20, quarter ? 90 : 120, quarter ? 120 : 90);
            // This page is not flipped, so the photo is passed as it is, without flippedImageOf().
            drawInRect(photo, dest, QRectF(), CompositingOperation::SourceOver, 1.0f, 90.0f * i, true, true,
                       Shadow {QColor::fromRgbF(0, 0, 0, 0.6), QSizeF(3, -3), 4}, true, 1.5f, Qt::white);
        }
    });
}

QImage faceCrops(const QString &photoPath, const Image &shown)
{
    return page(700, 230, true,
                "Face crops of the box (0.1, 0.1, 0.3, 0.3) for rotation codes 0 to 3, with the photo as shown", [&] {
                    // The box function hands its rectangle back unchanged. It is set before the
                    // loop because the crops are made there.
                    Utilities::setBoxGeometry({[](const QRectF &r) { return r; }, {}});
                    for (int code = 0; code < 4; ++code) {
                        Utilities::PhotoImageInfo info;
                        // The crop is made from the file at this path, while the picture beside it
                        // comes from `shown`, so both must hold the same scene. The rotation code
                        // and the degrees must agree too: code 3 goes with 270.
                        info.imagePath = photoPath;
                        info.rotation = code;
                        info.rotatedDegrees = 90.0f * code;
                        // The photo as shown: turned clockwise by the code.
                        const Image turned = rotateImageByAngle(shown, -90.0f * code);
                        // Scales the longer side to 100 and keeps the proportions: 320 by 240
                        // becomes 100 by 75, and 75 by 100 after a quarter turn.
                        const QSizeF s
                            = turned.size() * (100.0 / std::max(turned.size().width(), turned.size().height()));
                        const QRectF where(20 + code * 170, 30, s.width(), s.height());
                        show(flippedImageOf(turned), where);
                        const KXImage face = Utilities::subImageFromPhoto(info, QRectF(0.1, 0.1, 0.3, 0.3));
                        const QSizeF f = face.size() * (60.0 / std::max(face.size().width(), face.size().height()));
                        // The photo ends at y 130 at the lowest, so a crop at 140 clears it. Its
                        // longer side is 60, which ends it by 200 on a page 230 high.
                        show(flippedImageOf(face), QRectF(20 + code * 170, 140, f.width(), f.height()));
                        // The x works out to 120 + code * 170, the right edge of the widest photo
                        // in the column. The last label runs from 630 to 690 on a page of 700.
                        label(QStringLiteral("code %1").arg(code), 110 + code * 170 - 90 + 100, 30, 60, true);
                    }
                });
}

QImage badges(const Image &photo)
{
    Image drag = photo.copy();
    drag.setSize(QSizeF(160, 120));
    Image dragImage(QSizeF(160, 120));
    // The photo is scaled to the exact size of the canvas; both are 4:3, so nothing is distorted.
    // It must be added before the badge, which would otherwise lie under it.
    dragImage.addRepresentation(Image::fromQImage(photo.toQImage().scaled(160, 120)).bestRepresentation());
    Badger::addBadgeToImage(dragImage, QStringLiteral("1234"));
    Image twelve(QSizeF(160, 120));
    twelve.addRepresentation(Image::fromQImage(photo.toQImage().scaled(160, 120)).bestRepresentation());
    Badger::addBadgeToImage(twelve, QStringLiteral("12"));
    const Image badge = Badger::updateBadge(7);
    // The badge goes on a copy, so the named icon itself is not drawn on.
    Image icon = imageWithName(QStringLiteral("icon")).copy();
    Badger::addBadgeToDockIconImage(icon, QStringLiteral("7"));
    return page(560, 170, false, "Drag badges (12, 1234) and the application icon badged with 7", [&] {
        twelve.drawAtPoint(QPointF(20, 20));
        dragImage.drawAtPoint(QPointF(200, 20));
        icon.drawAtPoint(QPointF(400, 20));
    });
}

QImage textShadows()
{
    auto draw = [](bool flipped) {
        // Text, font and shadow offset are the same in both contexts, so the two halves show
        // whether flipping changes the side on which the shadow falls.
        return page(280, 110, flipped, flipped ? "Flipped context" : "Unflipped context", [&] {
            TextAttributes attributes;
            attributes.font = Font::fontWithName(QStringLiteral("Arial Bold"), 30);
            attributes.foregroundColor = Qt::white;
            attributes.shadow = Shadow {QColor::fromRgbF(0, 0, 0, 0.75), QSizeF(3, -3), 2};
            AttributedString(QStringLiteral("Shadow Ag"), attributes).drawAtPoint(QPointF(20, flipped ? 40 : 30));
        });
    };
    const QImage a = draw(false), b = draw(true);
    // Two pages of 280 and a gap of 10 make 570; the second page begins at 290, and the white fill
    // shows through as a divider.
    QImage both(a.width() * 2 + 10, a.height(), QImage::Format_RGBA8888_Premultiplied);
    both.fill(Qt::white);
    QPainter p(&both);
    p.drawImage(0, 0, a);
    p.drawImage(a.width() + 10, 0, b);
    return both;
}

} // namespace

int main(int argc, char **argv)
{
    // A result of 0 or more is the exit code of a usage request already answered; a negative one
    // means carry on. It runs before the application object, so it needs no display platform.
    if (const int answered = answerUsage(argc, argv, "render_gallery OUTDIR"); answered >= 0)
        return answered;
    // Qt picks its platform when QGuiApplication is constructed, so this must come first. A
    // platform named in the environment is kept; unset or empty means "offscreen", which needs no
    // display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // Counted only now because QGuiApplication takes the options it knows, such as -platform, out
    // of `argc` and `argv`.
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_gallery OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The result is not looked at here: a directory that could not be made shows up below as pages
    // that cannot be saved.
    QDir().mkpath(out);
    // The directory is deleted with this object, so it has to outlive faceCrops(), which has the
    // photo read from it by path.
    QTemporaryDir temp;
    const QString photoPath = temp.path() + QStringLiteral("/photo.jpg");
    const QImage picture = testPicture(1600, 1200);
    picture.save(photoPath, "jpeg", 90);
    const Image photo = Image::fromQImage(picture.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The top-left 600 by 600 lies wholly in the red quadrant, which is 800 by 600, and holds the
    // whole "F". It is scaled to 80 by 80, the size of the cells in tagFrames().
    const Image face = Image::fromQImage(picture.copy(0, 0, 600, 600).scaled(80, 80));

    // All pages are drawn while this array is filled, before the first one is written.
    const std::pair<const char *, QImage> pages[] = {
        {"cell_overlays.png", cellOverlays(photo)},
        {"tag_frames.png", tagFrames(face)},
        {"framed_images.png", framedImages(photo)},
        {"face_crops.png", faceCrops(photoPath, photo)},
        {"badges.png", badges(photo)},
        {"text_shadows.png", textShadows()},
    };
    int failures = 0;
    for (const auto &[name, image] : pages) {
        const QString path = out + QLatin1Char('/') + QLatin1String(name);
        // A page that cannot be written does not stop the others. Written paths go to standard
        // output and failures to standard error, and one failure is enough for exit code 1.
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    return failures ? 1 : 0;
}
