#pragma once

#include "KXAnimation.h"

#include <QRectF>
#include <QString>

namespace platform {
class View;
}
class KXViewRep;

// How every view takes part in a KXAnimation: a snapshot of the view is put above it and moved and
// faded while the view itself is hidden (unless the entry asks for the view itself to move).
// The snapshot is kept under this key from will-start to clean-up.
extern const QString NSView_Animated_ViewRepKey;

void kxAnimationWillStart(platform::View *view, const KXAnimationDictionary &animation);
void kxSetProgress(platform::View *view, double progress, const KXAnimationDictionary &animation);
void kxAnimationDidEnd(platform::View *view, const KXAnimationDictionary &animation);
void kxCleanupAfterAnimation(platform::View *view, const KXAnimationDictionary &animation);

// Sets the frame and marks the old and the new frame in the superview; nothing when unchanged.
void setFrameAndMarkForDisplayIfNeeded(platform::View *view, const QRectF &frame);

// The snapshot stored on a view under a key, if any.
KXViewRep *storedViewRep(const platform::View *view, const QString &key);
void storeViewRep(platform::View *view, KXViewRep *rep, const QString &key);
