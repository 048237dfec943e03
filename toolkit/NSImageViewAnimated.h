#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace platform {
class ImageView;
}

// Turns an image view into a flip-book: its frame images are shown one after another on a repeating
// timer, once, in a loop, or back and forth. The settings live in the view's per-object properties
// and can only be changed while it is not animating.
extern const QString NSImageView_Animated_FrameImagesKey;
extern const QString NSImageView_Animated_RefreshRateKey;
extern const QString NSImageView_Animated_LoopsKey;
extern const QString NSImageView_Animated_LoopsBackAndForthKey;
extern const QString NSImageView_Animated_TimerKey;
extern const QString NSImageView_Animated_CurrentFrameIndexKey;

QList<QImage> frameImages(const platform::ImageView *view);
void setFrameImages(platform::ImageView *view, const QList<QImage> &images);
double refreshRate(const platform::ImageView *view);
void setRefreshRate(platform::ImageView *view, double seconds);
bool loops(const platform::ImageView *view);
void setLoops(platform::ImageView *view, bool loops);
bool loopsBackAndForth(const platform::ImageView *view);
void setLoopsBackAndForth(platform::ImageView *view, bool backAndForth);

bool animating(const platform::ImageView *view);
void setAnimate(platform::ImageView *view, bool animate);
// The timer's action: shows the next frame.
void refreshAnimatedImageView(platform::ImageView *view);
