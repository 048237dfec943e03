#pragma once

#include "Animation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace platform {
class Window;
}

// The path types of MGViewAnimation (anything else moves in a straight line).
extern const QString KXAnimationLinearType;
extern const QString KXAnimationArcType;
extern const QString KXAnimationBezierType;
extern const QString KXAnimationBezierReverseType;

// One item of an MGViewAnimation: a view or window, where it starts and ends, and its path type.
// Missing frames are the target's frame at the time the item is added.
struct MGViewAnimationDictionary
{
    QPointer<QObject> target; // a platform::View or platform::Window
    std::optional<QRectF> startFrame;
    std::optional<QRectF> endFrame;
    QString animationType; // "NSAnimationTypeKey"; empty means linear
};

// Moves views or windows along straight, arc or Bézier paths, fading them in until one progress
// mark and out after another, optionally inside a transparent window of its own laid over the main
// window so items can cross the boundaries of the views they come from. The run blocks.
class MGViewAnimation : public platform::Animation
{
    Q_OBJECT

public:
    MGViewAnimation(const QList<MGViewAnimationDictionary> &viewAnimations, bool useAnimationLayer);
    ~MGViewAnimation() override;

    void setViewAnimations(const QList<MGViewAnimationDictionary> &viewAnimations);
    void addViewAnimations(const QList<MGViewAnimationDictionary> &viewAnimations);
    QList<MGViewAnimationDictionary> viewAnimations() const { return m_viewAnimations; }
    void setFadeInUntilProgressMark(float mark) { m_fadeInUntilProgressMark = mark; }
    void setFadeOutAtProgressMark(float mark) { m_fadeOutAtProgressMark = mark; }
    platform::Window *animationLayer() const { return m_animationLayer.get(); }

    void startAnimation();
    void display();
    void setCurrentProgress(float progress) override;
    float currentValue() const override;

    QRectF originalFrameForView(const QObject *target) const;
    QRectF destinationFrameForView(const QObject *target) const;
    QRectF frameForLinearView(const QObject *target, float progress) const;
    QRectF frameForArcView(const QObject *target, float progress) const;
    QRectF frameForBezierView(const QObject *target, float progress) const;
    QRectF frameForBezierViewReversed(const QObject *target, float progress) const;

private:
    const MGViewAnimationDictionary *entryFor(const QObject *target) const;
    QRectF frameForBezier(const QObject *target, float progress, bool reversed) const;
    QRectF frameFor(const MGViewAnimationDictionary &entry, float progress) const;
    void placeLayerOverMainWindow(bool redraw);
    void showLayer();

    std::unique_ptr<platform::Window> m_animationLayer;
    bool m_useLayer;
    QList<QPointer<QObject>> m_views;
    QList<MGViewAnimationDictionary> m_viewAnimations;
    float m_fadeInUntilProgressMark = 0.0f;
    float m_fadeOutAtProgressMark = 1.0f;
};
