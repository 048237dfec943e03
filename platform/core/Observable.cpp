/*
 * Turns a will/did pair around a change into notices for the observers of the changed key and of
 * the observed keys derived from it. beginChange works out which keys to tell and stores their old
 * values in m_pending; endChange takes that record out again, reads the new values and delivers
 * them. The value itself has to change between the two calls, since valueForKey is asked on both
 * sides. Entries sit in a separately allocated registry, which tokens refer to weakly and a
 * running delivery holds strongly.
 */
#include "Observable.h"

#include <QSet>

#include <algorithm>

namespace platform {

struct Observable::Entry
{
    QString key;
    Observer observer;
    int options = NoOptions;
    // Read just before each call in deliver(), because a snapshot may still hold an entry that has
    // left the registry.
    bool alive = true;
};

struct Observable::Registry
{
    std::vector<std::shared_ptr<Entry>> entries;

    void remove(const Entry *entry)
    {
        std::erase_if(entries, [entry](const std::shared_ptr<Entry> &e) { return e.get() == entry; });
    }
};

Observable::Observable() = default;

Observable::Observable(const Observable &other)
{
    if (other.m_affecting)
        m_affecting = std::make_unique<QHash<QString, QStringList>>(*other.m_affecting);
}

Observable &Observable::operator=(const Observable &other)
{
    if (this != &other) {
        // Only the dependency table is replaced. This object keeps its own observers and pending
        // changes, and the assignment itself sends no notice.
        m_affecting.reset();
        if (other.m_affecting)
            m_affecting = std::make_unique<QHash<QString, QStringList>>(*other.m_affecting);
    }
    return *this;
}

Observable::~Observable()
{
    // Tokens that outlive the object find the registry empty and do nothing; a notice being delivered
    // stops at the next observer.
    if (!m_registry)
        return;
    for (const auto &entry : m_registry->entries)
        entry->alive = false;
    m_registry->entries.clear();
}

ObserverToken Observable::observe(const QString &key, Observer observer, int options)
{
    auto entry = std::make_shared<Entry>(Entry {key, std::move(observer), options});
    if (!m_registry)
        m_registry = std::make_shared<Registry>();
    m_registry->entries.push_back(entry);
    std::weak_ptr<Registry> weakRegistry = m_registry;
    // The raw pointer serves only to find the entry by address; the token keeps neither the entry
    // nor the registry alive.
    ObserverToken token([weakRegistry, raw = entry.get()] {
        if (auto registry = weakRegistry.lock()) {
            for (const auto &e : registry->entries) {
                if (e.get() == raw)
                    e->alive = false;
            }
            registry->remove(raw);
        }
    });
    // The initial notice is sent before observe() returns, so the observer runs while the caller
    // does not yet have its token.
    if (options & Initial) {
        KeyValueChange change;
        change.key = key;
        change.newValue = valueForKey(key);
        change.isInitial = true;
        entry->observer(change);
    }
    return token;
}

QVariant Observable::valueForKey(const QString &) const
{
    return {};
}

QStringList Observable::keysAffectingValueForKey(const QString &key) const
{
    return m_affecting ? m_affecting->value(key) : QStringList();
}

void Observable::setKeysAffectingValueForKey(const QString &key, const QStringList &affectingKeys)
{
    if (!m_affecting)
        m_affecting = std::make_unique<QHash<QString, QStringList>>();
    // Replaces the list set earlier for the key. A class that overrides keysAffectingValueForKey
    // sees this table only if it calls the base method.
    m_affecting->insert(key, affectingKeys);
}

bool Observable::hasObserversForKey(const QString &key) const
{
    if (!m_registry)
        return false;
    // Counts observers of exactly this key; those of keys derived from it are not considered.
    return std::any_of(m_registry->entries.begin(), m_registry->entries.end(),
                       [&key](const std::shared_ptr<Entry> &e) { return e->alive && e->key == key; });
}

QStringList Observable::observedKeys() const
{
    QStringList keys;
    if (!m_registry)
        return keys;
    for (const auto &entry : m_registry->entries) {
        if (entry->alive && !keys.contains(entry->key))
            keys.append(entry->key);
    }
    return keys;
}

bool Observable::isAffectedBy(const QString &derivedKey, const QString &key) const
{
    // Walks the chain of affecting keys from the derived key; the visited set stops cycles.
    QSet<QString> visited {derivedKey};
    // Breadth first. If c depends on b and b on a, isAffectedBy(c, a) starts with {b}, finds no
    // match, appends b's own list {a} and then matches a.
    QStringList toVisit = keysAffectingValueForKey(derivedKey);
    while (!toVisit.isEmpty()) {
        const QString next = toVisit.takeFirst();
        if (next == key)
            return true;
        if (visited.contains(next))
            continue;
        visited.insert(next);
        toVisit.append(keysAffectingValueForKey(next));
    }
    return false;
}

QStringList Observable::keysAnnouncedWith(const QString &key) const
{
    // The changed key comes first, observed or not: beginChange and endChange give the real kind
    // and indexes to position 0 alone. Derived keys are looked for among the observed ones only,
    // so those that nobody watches are left out.
    QStringList keys {key};
    for (const QString &observed : observedKeys()) {
        if (observed != key && isAffectedBy(observed, key))
            keys.append(observed);
    }
    return keys;
}

void Observable::deliver(const KeyValueChange &change, bool priorNotice) const
{
    // A snapshot, so that observers may come and go during the notice; the registry is held so that
    // the loop survives the object being destroyed by one of its observers.
    std::shared_ptr<Registry> registry = m_registry;
    if (!registry)
        return;
    // The shared pointers also keep an observer's closure alive while it runs, even if it removes
    // its own entry.
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (const auto &entry : registry->entries) {
        if (entry->key == change.key && (!priorNotice || (entry->options & Prior)))
            snapshot.push_back(entry);
    }
    for (const auto &entry : snapshot) {
        if (entry->alive)
            entry->observer(change);
    }
}

void Observable::beginChange(KeyValueChange::Kind kind, const QList<qsizetype> &indexes, const QString &key)
{
    // The set of keys is fixed here. A derived key first observed between will and did is not told
    // of this change; a changed key first observed then is told, with an empty old value.
    PendingChange pending {kind, indexes, keysAnnouncedWith(key), {}};
    for (const QString &k : pending.keys)
        pending.oldValues.append(hasObserversForKey(k) ? valueForKey(k) : QVariant());
    // Recorded even when there are no observers, so that the matching did finds its will. It is a
    // copy: the loop below reads the local one, which stays intact if an observer starts a change
    // of its own and m_pending grows.
    m_pending.emplace_back(key, pending);

    std::shared_ptr<Registry> registry = m_registry;
    if (!registry)
        return; // nobody to tell
    for (qsizetype i = 0; i < pending.keys.size(); ++i) {
        KeyValueChange change;
        change.key = pending.keys.at(i);
        // Indexes refer to elements of the changed key's value and mean nothing for a derived one.
        // An insertion at index 3 therefore reaches observers of a derived key as a plain Setting
        // without indexes.
        change.kind = i == 0 ? kind : KeyValueChange::Setting;
        change.indexes = i == 0 ? indexes : QList<qsizetype>();
        change.oldValue = pending.oldValues.at(i);
        change.isPrior = true;
        deliver(change, true);
        if (registry.use_count() == 1)
            return; // an observer destroyed the object
    }
}

void Observable::endChange(const QString &key)
{
    // The innermost change of the key is matched first.
    const auto it = std::find_if(m_pending.rbegin(), m_pending.rend(),
                                 [&key](const std::pair<QString, PendingChange> &p) { return p.first == key; });
    if (it == m_pending.rend()) {
        qWarning("Observable: didChange for \"%s\" without willChange", qPrintable(key));
        return;
    }
    const PendingChange pending = std::move(it->second);
    // Converts the reverse iterator to a forward one for the same element: base() alone points one
    // past it. The record goes before any observer runs, so a change of the same key begun by an
    // observer is matched with its own will.
    m_pending.erase(std::next(it).base());
    if (m_pending.empty())
        m_pending = {}; // gives the storage back

    std::shared_ptr<Registry> registry = m_registry;
    if (!registry)
        return;
    for (qsizetype i = 0; i < pending.keys.size(); ++i) {
        KeyValueChange change;
        change.key = pending.keys.at(i);
        change.kind = i == 0 ? pending.kind : KeyValueChange::Setting;
        change.indexes = i == 0 ? pending.indexes : QList<qsizetype>();
        change.oldValue = pending.oldValues.at(i);
        // Read just before each key's notice, so if an observer told earlier in this loop changes
        // the value again, later keys show the newer state.
        change.newValue = hasObserversForKey(change.key) ? valueForKey(change.key) : QVariant();
        deliver(change, false);
        if (registry.use_count() == 1)
            return; // an observer destroyed the object
    }
}

void Observable::willChangeValueForKey(const QString &key)
{
    beginChange(KeyValueChange::Setting, {}, key);
}

void Observable::didChangeValueForKey(const QString &key)
{
    endChange(key);
}

void Observable::willChange(KeyValueChange::Kind kind, const QList<qsizetype> &indexes, const QString &key)
{
    beginChange(kind, indexes, key);
}

// The kind and indexes passed here are ignored; the notice uses those given to willChange.
void Observable::didChange(KeyValueChange::Kind, const QList<qsizetype> &, const QString &key)
{
    endChange(key);
}

void Observable::changeValueForKey(const QString &key, const std::function<void()> &apply)
{
    willChangeValueForKey(key);
    apply();
    didChangeValueForKey(key);
}

} // namespace platform
