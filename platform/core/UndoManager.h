#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Undo and redo as the desktop platform does it.
//
// Changes register their inverses as closures. Registrations are collected in groups; one group is one
// step of undo. Groups nest (an inner group becomes part of the outer one). With groupsByEvent (on by
// default) a registration outside any group opens a group that closes by itself on the next turn of the
// event loop, so everything one user action registers is one step.
//
// While undoing, registrations go to the redo stack; while redoing, to the undo stack. A registration
// outside undo and redo clears the redo stack. Registration is switched off by
// disableUndoRegistration and on again by as many enableUndoRegistration calls (a counter). The level
// limit keeps only the newest steps. Undo and redo post their will and did notices on the default
// notification centre with the manager as the object. Main thread only.
class UndoManager
{
public:
    using Action = std::function<void()>;

    inline static const QString WillUndoChangeNotification = QStringLiteral("NSUndoManagerWillUndoChangeNotification");
    inline static const QString DidUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
    inline static const QString WillRedoChangeNotification = QStringLiteral("NSUndoManagerWillRedoChangeNotification");
    inline static const QString DidRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    // Registers the inverse of a change. `target` identifies what the action works on, for
    // removeAllActionsWithTarget (nullptr: nothing in particular).
    void registerUndo(Action action);
    void registerUndo(const void *target, Action action);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(m_openGroups.size()); }

    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent);

    // The number of steps kept; 0 keeps all.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // Undoes the newest step (closing a group that the event loop would close first). Does nothing
    // while a group that the caller opened is still open.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    // Forgets every step and every open group, and switches registration back on.
    void removeAllActions();
    void removeAllActionsWithTarget(const void *target);

    // Names the step being collected (or the newest one when no group is open).
    void setActionName(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;

private:
    enum class State { Normal, Undoing, Redoing };
    struct Registered
    {
        const void *target = nullptr;
        Action action;
    };
    struct Group
    {
        std::vector<Registered> actions;
        QString actionName;
    };
    using Stack = std::deque<Group>;

    void scheduleClosingOfEventGroup();
    void closeEventGroup();
    void perform(Stack &from, State state, const QString &willName, const QString &didName);
    void trim(Stack &stack) const;
    Stack &stackForClosedGroups();
    static void removeTarget(std::vector<Registered> &actions, const void *target);

    Stack m_undoStack; // newest at the back
    Stack m_redoStack;
    std::vector<Group> m_openGroups; // innermost at the back
    State m_state = State::Normal;
    bool m_groupsByEvent = true;
    bool m_eventGroupOpen = false;
    bool m_closingScheduled = false;
    int m_levelsOfUndo = 0;
    int m_disableCount = 0;
    std::shared_ptr<UndoManager *> m_self; // lets a scheduled close find out that the manager is gone
};

} // namespace platform
