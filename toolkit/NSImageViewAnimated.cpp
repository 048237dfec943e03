/*
 * Steps an image view through a list of images, keeping the frames, options, pending timer and
 * current index as persistent properties on the view. A stored timer id is what counts as
 * animating, so the tick, setAnimate and the setters all decide by that one property. setAnimate
 * shows the first frame and schedules a tick; each tick schedules its successor and then calls
 * refreshAnimatedImageView, which advances the index or stops the run. Frames and options have to
 * be set before starting, since the setters silently ignore calls during a run.
 */
#include "NSImageViewAnimated.h"

#include "Clock.h"
#include "ImageView.h"
#include "PersistentProperties.h"

#include <QPointer>

#include <cstdlib>

const QString NSImageView_Animated_FrameImagesKey = QStringLiteral("NSImageView_Animated_FrameImagesKey");
const QString NSImageView_Animated_RefreshRateKey = QStringLiteral("NSImageView_Animated_RefreshRateKey");
const QString NSImageView_Animated_LoopsKey = QStringLiteral("NSImageView_Animated_LoopsKey");
const QString NSImageView_Animated_LoopsBackAndForthKey = QStringLiteral("NSImageView_Animated_LoopsBackAndForthKey");
const QString NSImageView_Animated_TimerKey = QStringLiteral("NSImageView_Animated_TimerKey");
const QString NSImageView_Animated_CurrentFrameIndexKey = QStringLiteral("NSImageView_Animated_CurrentFrameIndexKey");

namespace {

void set(platform::ImageView *view, const QString &key, const QVariant &value)
{
    setPersistentProperty(static_cast<const QObject *>(view), value, key);
}

// A repeating timer: each firing schedules the next one with the interval it started with, so a
// change of the refresh rate takes effect at the next start. The view is held weakly.
void scheduleTick(platform::ImageView *view, double interval)
{
    QPointer<platform::ImageView> guard(view);
    const platform::Clock::TimerId id = platform::Clock::current().schedule(interval, [guard, interval] {
        // A destroyed or stopped view ends the chain here, because nothing further is scheduled.
        if (!guard || !animating(guard))
            return;
        // The next tick is stored before the refresh, so that when the refresh ends the run,
        // setAnimate cancels this new timer and clears its key. In the opposite order the key
        // would be written again and the run would start over.
        scheduleTick(guard, interval);
        refreshAnimatedImageView(guard);
    });
    set(view, NSImageView_Animated_TimerKey, QVariant::fromValue<qulonglong>(id));
}

} // namespace

QList<QImage> frameImages(const platform::ImageView *view)
{
    return persistentPropertyForKey(view, NSImageView_Animated_FrameImagesKey).value<QList<QImage>>();
}

void setFrameImages(platform::ImageView *view, const QList<QImage> &images)
{
    if (!animating(view))
        set(view, NSImageView_Animated_FrameImagesKey, QVariant::fromValue(images));
}

double refreshRate(const platform::ImageView *view)
{
    const QVariant value = persistentPropertyForKey(view, NSImageView_Animated_RefreshRateKey);
    // The value is the interval between frames in seconds, half a second if it was never set.
    return value.isValid() ? value.toDouble() : 0.5;
}

void setRefreshRate(platform::ImageView *view, double seconds)
{
    if (!animating(view))
        set(view, NSImageView_Animated_RefreshRateKey, seconds);
}

bool loops(const platform::ImageView *view)
{
    return persistentPropertyForKey(view, NSImageView_Animated_LoopsKey).toBool();
}

void setLoops(platform::ImageView *view, bool on)
{
    if (!animating(view))
        set(view, NSImageView_Animated_LoopsKey, on);
}

bool loopsBackAndForth(const platform::ImageView *view)
{
    return persistentPropertyForKey(view, NSImageView_Animated_LoopsBackAndForthKey).toBool();
}

void setLoopsBackAndForth(platform::ImageView *view, bool on)
{
    if (!animating(view))
        set(view, NSImageView_Animated_LoopsBackAndForthKey, on);
}

bool animating(const platform::ImageView *view)
{
    return view && persistentPropertyForKey(view, NSImageView_Animated_TimerKey).isValid();
}

void setAnimate(platform::ImageView *view, bool animate)
{
    const QList<QImage> frames = frameImages(view);
    if (frames.size() < 2 || animate == animating(view))
        return;
    if (animate) {
        view->setImage(frames.first());
        set(view, NSImageView_Animated_CurrentFrameIndexKey, 0);
        scheduleTick(view, refreshRate(view));
        return;
    }
    const QVariant timer = persistentPropertyForKey(view, NSImageView_Animated_TimerKey);
    platform::Clock::current().cancel(timer.value<qulonglong>());
    removePersistentPropertyForKey(view, NSImageView_Animated_CurrentFrameIndexKey);
    removePersistentPropertyForKey(view, NSImageView_Animated_TimerKey);
}

void refreshAnimatedImageView(platform::ImageView *view)
{
    const QList<QImage> frames = frameImages(view);
    const int n = int(frames.size());
    if (n < 2)
        return;
    const bool backAndForth = loopsBackAndForth(view);
    int i = persistentPropertyForKey(view, NSImageView_Animated_CurrentFrameIndexKey).toInt();
    if (i == n - 1) {
        if (loops(view) && backAndForth) {
            // With three frames the index runs 0, 1, 2, then -2 is incremented to -1 and it goes
            // on to 0, 1, 2. Its absolute value shows 0, 1, 2, 1, 0, 1, 2, so neither end frame
            // appears twice in a row.
            i = -i;
        } else if (loops(view)) {
            i = -1;
        } else {
            // The last frame has already stood for a full interval and stays in the view. Without
            // looping, the back-and-forth option has no effect.
            setAnimate(view, false);
            return;
        }
    }
    ++i;
    set(view, NSImageView_Animated_CurrentFrameIndexKey, i);
    const int shown = backAndForth ? std::abs(i) : i;
    if (shown >= 0 && shown < n)
        view->setImage(frames[shown]);
}
