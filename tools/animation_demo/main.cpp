// animation_demo OUTDIR: runs each kind of view animation on sample views and writes what the window
// shows at regular steps as PNG files, one series per animation ("kx-move-03.png", ...), so a person
// can look at the motion frame by frame. Time runs on a manual clock: the pictures are the same on
// every run and the demo takes no real time.
#include "ToolUsage.h"

#include "AnimationController.h"
#include "AnimationPacing.h"
#include "Animator.h"
#include "ImageView.h"
#include "KXAnimation.h"
#include "KXViewShadow.h"
#include "KXViewShadowView.h"
#include "MGImageView.h"
#include "MGViewAnimation.h"
#include "ManualClock.h"
#include "NSImageViewAnimated.h"
#include "ScrollView.h"
#include "Window.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

using namespace platform;

namespace {

QString g_outDir;
// Counts only the files that were really written; main() prints it at the end.
int g_written = 0;

// A labelled coloured card: the label shows which way is up in every frame.
class Card : public View
{
public:
    Card(const QRectF &frame, QColor colour, QString label)
        : View(frame)
        , m_colour(colour)
        , m_label(std::move(label))
    { }

protected:
    void drawRect(const QRectF &) override
    {
        QPainter *p = currentPainter();
        p->fillRect(bounds(), m_colour);
        p->fillRect(QRectF(0, 0, 8, 8), Qt::black); // the origin corner
        p->save();
        // Moving to the top edge and flipping gives a y-down space: in a card 80 high, the label's
        // y 0 lands at 80 and its y 80 at 0.
        p->translate(0, bounds().height());
        p->scale(1, -1); // text upright in the y-up view
        p->setPen(Qt::white);
        p->drawText(QRectF(QPointF(0, 0), bounds().size()), Qt::AlignCenter, m_label);
        p->restore();
    }

private:
    QColor m_colour;
    QString m_label;
};

// Painted straight into a QImage, whose y axis points down, so the label needs no flip as it does
// in Card.
QImage cardImage(QColor colour, const QString &label)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, label);
    return image;
}

// Writes the window's present look to the output folder. A failed write is reported on stderr and
// the demo carries on.
void save(Window &window, const QString &name)
{
    const QString path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (window.grab().toImage().save(path))
        ++g_written;
    else
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

// Saves the window every `every` pauses of a blocking animation (the pause comes right after the
// frame was drawn), and once more when the run is over.
class Recorder
{
public:
    Recorder(ManualClock &clock, Window &window, QString series, int every)
        : m_window(window)
        , m_series(std::move(series))
    {
        // Replaces the real pause of the animation loop. Advancing the manual clock by the
        // requested seconds is what moves a blocking animation forward, and saving before that
        // catches the frame just drawn. The lambda holds this and the clock by reference, so the
        // recorder must stay where it is until its destructor removes the sleeper.
        AnimationPacing::setSleeperForTesting([this, &clock, every](double seconds) {
            // Counting starts at 0, so the first pause is saved: with every at 5, pauses 0, 5 and
            // 10 become frames 00, 01 and 02.
            if (m_pauses++ % every == 0)
                save(m_window, QStringLiteral("%1-%2").arg(m_series).arg(m_frame++, 2, 10, QLatin1Char('0')));
            clock.advance(seconds);
        });
    }
    // Declare a recorder after the window or animation it records: locals are destroyed in reverse
    // order, so the window still exists for this last picture. Its number continues the series, as
    // in "-03-end" after frames 00 to 02.
    ~Recorder()
    {
        save(m_window, QStringLiteral("%1-%2-end").arg(m_series).arg(m_frame, 2, 10, QLatin1Char('0')));
        AnimationPacing::setSleeperForTesting(nullptr);
    }

private:
    Window &m_window;
    QString m_series;
    int m_pauses = 0;
    int m_frame = 0;
};

std::unique_ptr<Window> stage(const QString &title, double height = 240)
{
    auto window = std::make_unique<Window>(QRectF(100, 100, 400, height), Window::TitledWindowMask);
    window->setWindowTitle(title);
    window->setBackgroundColor(QColor(235, 235, 235));
    window->makeKeyAndOrderFront();
    // Lets Qt handle the events from showing the window before a demo starts to record it.
    QCoreApplication::processEvents();
    return window;
}

void kxAnimations(ManualClock &clock)
{
    // The name serves as both the window title and the file prefix, so it has to be unique among
    // the series.
    struct Kind
    {
        const char *name;
        KXAnimationEffect effect;
        KXAnimationCurve curve;
        bool bounce;
    } kinds[] = {
        {"kx-move-linear", KXAnimation_EffectNone, KXAnimation_CurveLinear, false},
        {"kx-move-ease-in-out", KXAnimation_EffectNone, KXAnimation_CurveEaseInEaseOut, false},
        {"kx-fade-in-ease-out", KXAnimation_EffectFadeIn, KXAnimation_CurveEaseOut, false},
        {"kx-fade-out-ease-in", KXAnimation_EffectFadeOut, KXAnimation_CurveEaseIn, false},
        {"kx-bounce", KXAnimation_EffectNone, KXAnimation_CurveLinear, true},
    };
    for (const Kind &k : kinds) {
        auto window = stage(QString::fromLatin1(k.name));
        auto *card = new Card(QRectF(20, 20, 120, 80), QColor(0, 94, 182), QStringLiteral("snapshot"));
        auto *plain = new Card(QRectF(20, 140, 120, 80), QColor(220, 100, 0), QStringLiteral("itself"));
        window->contentView()->addSubview(card);
        window->contentView()->addSubview(plain);
        KXAnimationDictionary d;
        d.target = card;
        d.effect = k.effect;
        d.curve = k.curve;
        d.curveBounceAtEnd = k.bounce;
        d.startFrame = QRectF(20, 20, 120, 80);
        d.endFrame = QRectF(260, 60, 120, 120);
        // Starts as a copy, so curve and bounce are the same for both cards. This one has no
        // effect and sets dontCacheTarget, which puts the two ways of animating a view side by
        // side in each picture.
        KXAnimationDictionary itself = d;
        itself.target = plain;
        itself.effect = KXAnimation_EffectNone;
        itself.dontCacheTarget = true;
        itself.startFrame = QRectF(20, 140, 120, 80);
        itself.endFrame = QRectF(200, 140, 180, 80);
        // Must exist before animate() runs, since the animation's pauses are what trigger the
        // pictures.
        Recorder recorder(clock, *window, QString::fromLatin1(k.name), 5);
        KXAnimation(0.25, {d, itself}).animate();
    }
}

void scrollResize(ManualClock &clock)
{
    auto window = stage(QStringLiteral("kx-scroll-resize"));
    auto *scroll = new ScrollView(QRectF(20, 20, 160, 200));
    auto *document = new View(QRectF(0, 0, 160, 600));
    for (int i = 0; i < 6; ++i)
        document->addSubview(new Card(QRectF(10, 10 + i * 100, 140, 80), QColor::fromHsv(i * 50, 160, 200),
                                      QStringLiteral("row %1").arg(i)));
    scroll->setDocumentView(document);
    // About 200 of the document's 600 points are visible, so 400 is the far end of the scroll
    // range; it shows rows 4 and 5, which start at 410 and 510.
    scroll->contentView()->scrollToPoint(QPointF(0, 400));
    window->contentView()->addSubview(scroll);
    KXAnimationDictionary d;
    d.target = scroll;
    d.startFrame = QRectF(20, 20, 160, 200);
    d.endFrame = QRectF(20, 20, 360, 120);
    d.documentViewBackgroundColor = QColor(40, 40, 40);
    // Makes the document as wide as the scroll view's content area at the time of the call and
    // keeps its height, so the rows stay at their places while the view changes from 160 by 200 to
    // 360 by 120.
    d.documentViewUpdateFrame
        = [scroll](View *doc) { doc->setFrameSize(QSizeF(scroll->contentSize().width(), doc->frame().height())); };
    Recorder recorder(clock, *window, QStringLiteral("kx-scroll-resize"), 5);
    KXAnimation(0.25, d).animate();
}

void pathAnimations(ManualClock &clock)
{
    const QString types[]
        = {KXAnimationLinearType, KXAnimationArcType, KXAnimationBezierType, KXAnimationBezierReverseType};
    for (const QString &type : types) {
        const QString name = QStringLiteral("mg-") + QString(type).remove(QStringLiteral("KXAnimation")).toLower();
        // The arc rises 200 points above the straight line: give it room.
        auto window = stage(name, type == KXAnimationArcType ? 460 : 240);
        QList<MGViewAnimationDictionary> items;
        // The images start at y 20, 80 and 140 and end at 170, 110 and 50, so their order turns
        // over on the way and the paths cross.
        for (int i = 0; i < 3; ++i) {
            auto *image = new MGImageView(QRectF(20, 20 + i * 60, 40, 40));
            image->setImage(cardImage(QColor::fromHsv(i * 100, 200, 200), QString::number(i)));
            window->contentView()->addSubview(image);
            items.append({image, QRectF(20, 20 + i * 60, 40, 40), QRectF(330, 170 - i * 60, 40, 40), type});
        }
        // In the animation layer, as the tag view flies its images, so the items fade as they go.
        MGViewAnimation animation(items, true);
        animation.setDuration(0.7);
        animation.setFadeInUntilProgressMark(0.15f);
        animation.setFadeOutAtProgressMark(0.85f);
        // The layer is a window of its own, and it is the one recorded below instead of the stage;
        // it gets the stage's background colour.
        animation.animationLayer()->setBackgroundColor(QColor(235, 235, 235));
        Recorder recorder(clock, *animation.animationLayer(), name, 14);
        animation.startAnimation();
    }
}

void flipBookAndAnimator(ManualClock &clock)
{
    auto window = stage(QStringLiteral("flipbook"));
    auto *view = new ImageView(QRectF(20, 20, 80, 80));
    QList<QImage> frames;
    for (int i = 0; i < 4; ++i)
        frames << cardImage(QColor::fromHsv(i * 60, 220, 220), QStringLiteral("f%1").arg(i));
    window->contentView()->addSubview(view);
    setFrameImages(view, frames);
    setLoops(view, true);
    setLoopsBackAndForth(view, true);
    setRefreshRate(view, 0.2);
    setAnimate(view, true);
    // Nothing blocks here, so the loop moves the clock itself and needs no Recorder. Each step is
    // 0.2 s, the same as the refresh rate set above, 1.6 s in all; saving before the advance makes
    // flipbook-00 the starting picture.
    for (int tick = 0; tick < 8; ++tick) {
        window->displayIfNeeded();
        save(*window, QStringLiteral("flipbook-%1").arg(tick, 2, 10, QLatin1Char('0')));
        clock.advance(0.2);
    }
    // The animator below runs on the same clock, so the flip book is stopped first and does not
    // keep turning in that series.
    setAnimate(view, false);

    // An animator drives a bar through its controller with the linear progress.
    struct Bar : View, AnimationController
    {
        using View::View;
        float progress = 0;
        void updateAnimation(float p) override
        {
            // Only stored here; the redraw requested next turns it into a width, so 0.5 on the
            // 260-point bar fills 130 points with green.
            progress = p;
            setNeedsDisplay(true);
        }
        void drawRect(const QRectF &) override
        {
            currentPainter()->fillRect(bounds(), Qt::darkGray);
            currentPainter()->fillRect(QRectF(0, 0, bounds().width() * progress, bounds().height()), Qt::green);
        }
    };
    auto *bar = new Bar(QRectF(120, 40, 260, 20));
    window->contentView()->addSubview(bar);
    Animator animator(0.2, Animator::Linear);
    animator.setFrameRate(50);
    animator.setAnimationController(bar);
    // Declared last, so its closing picture is taken while the animator, the bar and the window
    // are all still there.
    Recorder recorder(clock, *window, QStringLiteral("animator"), 2);
    animator.startAnimation();
}

void shadows()
{
    auto window = stage(QStringLiteral("shadows"));
    auto *bar = new Card(QRectF(0, 190, 400, 50), QColor(0, 94, 182), QStringLiteral("bar with a 15 pt shadow"));
    window->contentView()->addSubview(bar);
    auto *under = KXViewShadowView::horizontalShadow(QSizeF(400, 15), 0, false);
    // A height of 15 from y 175 puts the shadow's top edge at 190, exactly where the bar begins.
    under->setFrameOrigin(QPointF(0, 175));
    window->contentView()->addSubview(under);
    auto *side = new Card(QRectF(20, 20, 120, 120), QColor(59, 171, 0), QStringLiteral("side"));
    window->contentView()->addSubview(side);
    auto *right = KXViewShadowView::verticalShadow(QSizeF(20, 120), 0, true); // darkest at its left edge
    // The card ends at x 20 + 120 = 140, so the shadow touches its right side.
    right->setFrameOrigin(QPointF(140, 20));
    window->contentView()->addSubview(right);
    // No animation draws this window, so it is displayed explicitly before the picture is taken.
    window->display();
    save(*window, QStringLiteral("shadows"));
}

} // namespace

int main(int argc, char **argv)
{
    // A negative result means there was nothing to answer and the demo goes on; otherwise the
    // value is the exit code. This comes before QApplication, which needs a display.
    if (const int answered = answerUsage(argc, argv, "animation_demo OUTDIR"); answered >= 0)
        return answered;
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: animation_demo OUTDIR\n");
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    // mkpath() also creates missing parents and succeeds when the folder is already there, so a
    // repeated run writes into the same place.
    if (!QDir().mkpath(g_outDir)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    ManualClock clock;
    // Installed before the first demo, so that the animations read the manual clock, and declared
    // after the clock, so that it is destroyed first.
    ManualClock::Installer installer(clock);
    kxAnimations(clock);
    scrollResize(clock);
    pathAnimations(clock);
    flipBookAndAnimator(clock);
    shadows();
    std::printf("wrote %d pictures to %s\n", g_written, argv[1]);
    return 0;
}
