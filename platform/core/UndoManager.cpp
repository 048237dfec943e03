#include "UndoManager.h"

#include "MainThread.h"
#include "NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// Restores a value when the scope ends, also when an action throws.
template<class T> class Restore
{
public:
    Restore(T &variable, T value)
        : m_variable(variable)
        , m_saved(std::exchange(variable, value))
    { }
    ~Restore() { m_variable = m_saved; }
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

private:
    T &m_variable;
    T m_saved;
};

} // namespace

UndoManager::UndoManager()
    : m_self(std::make_shared<UndoManager *>(this))
{ }

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Action action)
{
    registerUndo(nullptr, std::move(action));
}

void UndoManager::registerUndo(const void *target, Action action)
{
    if (m_disableCount > 0 || !action)
        return;
    if (m_openGroups.empty()) {
        if (!m_groupsByEvent) {
            qWarning("UndoManager: registration outside any group dropped (groupsByEvent is off)");
            return;
        }
        beginUndoGrouping();
        m_eventGroupOpen = true;
        scheduleClosingOfEventGroup();
    }
    if (m_state == State::Normal)
        m_redoStack.clear();
    m_openGroups.back().actions.push_back(Registered {target, std::move(action)});
}

void UndoManager::beginUndoGrouping()
{
    m_openGroups.emplace_back();
}

void UndoManager::endUndoGrouping()
{
    if (m_openGroups.empty()) {
        qWarning("UndoManager: endUndoGrouping without an open group");
        return;
    }
    Group group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    if (!m_openGroups.empty()) {
        Group &outer = m_openGroups.back();
        std::move(group.actions.begin(), group.actions.end(), std::back_inserter(outer.actions));
        if (outer.actionName.isEmpty())
            outer.actionName = group.actionName;
        return;
    }
    m_eventGroupOpen = false;
    if (group.actions.empty())
        return;
    Stack &stack = stackForClosedGroups();
    stack.push_back(std::move(group));
    trim(stack);
}

UndoManager::Stack &UndoManager::stackForClosedGroups()
{
    return m_state == State::Undoing ? m_redoStack : m_undoStack;
}

void UndoManager::scheduleClosingOfEventGroup()
{
    if (m_closingScheduled)
        return;
    m_closingScheduled = true;
    std::weak_ptr<UndoManager *> self = m_self;
    MainThread::performOnNextTurn([self] {
        if (auto manager = self.lock())
            (*manager)->closeEventGroup();
    });
}

void UndoManager::closeEventGroup()
{
    m_closingScheduled = false;
    if (!m_eventGroupOpen)
        return;
    if (m_openGroups.size() == 1)
        endUndoGrouping();
    else
        scheduleClosingOfEventGroup(); // a group the caller opened inside it is still open
}

void UndoManager::setGroupsByEvent(bool groupsByEvent)
{
    m_groupsByEvent = groupsByEvent;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levelsOfUndo = std::max(0, levels);
    trim(m_undoStack);
    trim(m_redoStack);
}

void UndoManager::trim(Stack &stack) const
{
    if (m_levelsOfUndo <= 0)
        return;
    while (stack.size() > static_cast<size_t>(m_levelsOfUndo))
        stack.pop_front();
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disableCount == 0) {
        qWarning("UndoManager: enableUndoRegistration without a matching disableUndoRegistration");
        return;
    }
    --m_disableCount;
}

bool UndoManager::canUndo() const
{
    if (!m_undoStack.empty())
        return true;
    return m_eventGroupOpen && m_openGroups.size() == 1 && !m_openGroups.front().actions.empty();
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::undo()
{
    if (m_eventGroupOpen && m_openGroups.size() == 1)
        endUndoGrouping();
    perform(m_undoStack, State::Undoing, WillUndoChangeNotification, DidUndoChangeNotification);
}

void UndoManager::redo()
{
    perform(m_redoStack, State::Redoing, WillRedoChangeNotification, DidRedoChangeNotification);
}

void UndoManager::perform(Stack &from, State state, const QString &willName, const QString &didName)
{
    if (!m_openGroups.empty()) {
        qWarning("UndoManager: undo or redo while a group is open");
        return;
    }
    if (m_state != State::Normal || from.empty())
        return;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.postNotificationName(willName, this);
    Group group = std::move(from.back());
    from.pop_back();
    {
        Restore<State> restoreState(m_state, state);
        beginUndoGrouping();
        m_openGroups.back().actionName = group.actionName;
        for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
            it->action();
        while (!m_openGroups.empty())
            endUndoGrouping();
    }
    center.postNotificationName(didName, this);
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_openGroups.clear();
    m_eventGroupOpen = false;
    m_disableCount = 0;
}

void UndoManager::removeTarget(std::vector<Registered> &actions, const void *target)
{
    std::erase_if(actions, [target](const Registered &r) { return r.target == target; });
}

void UndoManager::removeAllActionsWithTarget(const void *target)
{
    for (Stack *stack : {&m_undoStack, &m_redoStack}) {
        for (Group &group : *stack)
            removeTarget(group.actions, target);
        std::erase_if(*stack, [](const Group &g) { return g.actions.empty(); });
    }
    for (Group &group : m_openGroups)
        removeTarget(group.actions, target);
}

void UndoManager::setActionName(const QString &name)
{
    if (!m_openGroups.empty())
        m_openGroups.front().actionName = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().actionName = name;
}

QString UndoManager::undoActionName() const
{
    if (m_eventGroupOpen && m_openGroups.size() == 1 && !m_openGroups.front().actions.empty())
        return m_openGroups.front().actionName;
    return m_undoStack.empty() ? QString() : m_undoStack.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().actionName;
}

} // namespace platform
