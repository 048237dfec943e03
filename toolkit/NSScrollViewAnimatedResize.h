#pragma once

#include "KXAnimation.h"

#include <QString>

namespace platform {
class ScrollView;
}

// How scroll views take part in a KXAnimation: the scroll view resizes itself every frame (its
// document laid out again through the entry's update function) while a snapshot of the visible
// document covers the document view. With animateAsPlainView they animate as any view does.
extern const QString NSScrollView_AnimatedResize_DocumentViewViewRepKey;

void kxAnimationWillStart(platform::ScrollView *view, const KXAnimationDictionary &animation);
void kxSetProgress(platform::ScrollView *view, double progress, const KXAnimationDictionary &animation);
void kxAnimationDidEnd(platform::ScrollView *view, const KXAnimationDictionary &animation);
void kxCleanupAfterAnimation(platform::ScrollView *view, const KXAnimationDictionary &animation);
