#pragma once

#include "ObserverToken.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// One change of an observed key, as an observer receives it.
struct KeyValueChange
{
    enum Kind { Setting, Insertion, Removal, Replacement };

    QString key;
    Kind kind = Setting;
    // For every kind the whole value of the key before and after the change, as valueForKey answers it;
    // for the to-many kinds `indexes` names the elements that were inserted, removed or replaced.
    QVariant oldValue;
    QVariant newValue;
    QList<qsizetype> indexes;
    // True for the notice sent before the change (observers that asked for Prior); newValue is empty then.
    bool isPrior = false;
    // True for the notice sent at registration (observers that asked for Initial).
    bool isInitial = false;
};

// Key-value observation for our model and controller classes.
//
// A class announces each change of one of its keys with willChangeValueForKey/didChangeValueForKey
// (or changeValueForKey around the assignment). Observers registered with observe() get the old and
// the new value, which the announcing object supplies through valueForKey. Announcements nest: every
// will has its did, and the innermost pair is matched first.
//
// Dependent keys: a key whose value is derived from others names them in keysAffectingValueForKey
// (override it for a class-wide table, or fill the per-object table with setKeysAffectingValueForKey).
// When an affecting key changes, the observers of the derived key are told as well, also through
// chains of derived keys.
//
// Observers may remove themselves or others, or add new ones, while a notice is delivered: a removed
// observer is never called again, an added one gets the next change. An Observable and its observers
// live on one thread (the main thread for everything in the library).
class Observable
{
public:
    enum ObserveOption { NoOptions = 0, Initial = 1, Prior = 2 };
    using Observer = std::function<void(const KeyValueChange &)>;

    Observable();
    // Observers belong to one object: a copy starts with none (it keeps the dependency table).
    Observable(const Observable &other);
    Observable &operator=(const Observable &other);
    virtual ~Observable();

    // Calls `observer` on every change of `key` until the returned token goes away.
    [[nodiscard]] ObserverToken observe(const QString &key, Observer observer, int options = NoOptions);

    // The current value of a key, for the old and new values of notices. Classes override it for
    // the keys they publish; the default answers an empty value.
    virtual QVariant valueForKey(const QString &key) const;

    // The keys whose changes change `key`.
    virtual QStringList keysAffectingValueForKey(const QString &key) const;
    void setKeysAffectingValueForKey(const QString &key, const QStringList &affectingKeys);

    void willChangeValueForKey(const QString &key);
    void didChangeValueForKey(const QString &key);
    void willChange(KeyValueChange::Kind kind, const QList<qsizetype> &indexes, const QString &key);
    void didChange(KeyValueChange::Kind kind, const QList<qsizetype> &indexes, const QString &key);

    // will, apply(), did.
    void changeValueForKey(const QString &key, const std::function<void()> &apply);

    bool hasObserversForKey(const QString &key) const;

private:
    struct Entry;
    struct Registry;
    // One announced change between its will and its did: the keys told (the key and the keys derived
    // from it) with their values before the change.
    struct PendingChange
    {
        KeyValueChange::Kind kind = KeyValueChange::Setting;
        QList<qsizetype> indexes;
        QStringList keys;
        QList<QVariant> oldValues;
    };

    QStringList observedKeys() const;
    QStringList keysAnnouncedWith(const QString &key) const;
    bool isAffectedBy(const QString &derivedKey, const QString &key) const;
    void deliver(const KeyValueChange &change, bool priorNotice) const;
    void beginChange(KeyValueChange::Kind kind, const QList<qsizetype> &indexes, const QString &key);
    void endChange(const QString &key);

    // The observation state is made when first needed and given back when no longer used: a library holds
    // a hundred thousand observable records, most of which are never observed.
    // Null until the first observer comes.
    std::shared_ptr<Registry> m_registry;
    std::unique_ptr<QHash<QString, QStringList>> m_affecting;
    // Changes between their will and their did, innermost last; empty (no storage) between changes.
    std::vector<std::pair<QString, PendingChange>> m_pending;
};

} // namespace platform
