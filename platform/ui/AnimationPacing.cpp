#include "AnimationPacing.h"

#include "Clock.h"
#include "Window.h"

#include <QApplication>
#include <QThread>

namespace platform {

namespace {

std::function<void(double)> &sleeper()
{
    static std::function<void(double)> fn;
    return fn;
}

} // namespace

double AnimationPacing::now()
{
    return Clock::current().monotonicSeconds();
}

void AnimationPacing::sleep(double seconds)
{
    if (seconds <= 0)
        return;
    if (sleeper())
        sleeper()(seconds);
    else
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

void AnimationPacing::setSleeperForTesting(std::function<void(double)> fn)
{
    sleeper() = std::move(fn);
}

void AnimationPacing::displayAllWindows()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            window->displayIfNeeded();
    }
}

AnimationPacing::PriorityBoost::PriorityBoost()
    : m_previous(QThread::currentThread()->priority())
{
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
}

AnimationPacing::PriorityBoost::~PriorityBoost()
{
    QThread::currentThread()->setPriority(static_cast<QThread::Priority>(m_previous));
}

} // namespace platform
