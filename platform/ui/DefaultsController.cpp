/*
 * Maps "values.KEY" paths onto user defaults, with a layer of held-back values in m_pending that
 * hides the stored ones. A write goes straight to the defaults or into m_pending, depending on
 * m_appliesImmediately. Notices for direct writes come back through the subscription that
 * forward() makes, while changes to m_pending are announced here, so a subscription must exist
 * before the defaults are written.
 */
#include "DefaultsController.h"

#include "UserDefaults.h"
#include "ValueTransformer.h"

namespace platform {

// Built on the first call, which is also when the registration domain is copied as the initial
// values; defaults registered later are not among them.
DefaultsController &DefaultsController::shared()
{
    static DefaultsController controller(&UserDefaults::standardUserDefaults());
    return controller;
}

DefaultsController::DefaultsController(UserDefaults *defaults, const QVariantMap &initialValues)
    : m_defaults(defaults)
    , m_initialValues(initialValues.isEmpty() && defaults ? defaults->registrationDomain() : initialValues)
{ }

DefaultsController::~DefaultsController() = default;

// "values.theme" gives "theme"; "theme" and a bare "values." both give an empty string, which
// callers treat as not a setting.
QString DefaultsController::keyOfPath(const QString &keyPath)
{
    if (!keyPath.startsWith(valuesPrefix) || keyPath.size() == valuesPrefix.size())
        return QString();
    return keyPath.mid(valuesPrefix.size());
}

QVariant DefaultsController::valueForKeyPath(const QString &keyPath) const
{
    const QString key = keyOfPath(keyPath);
    if (key.isEmpty() || !m_defaults)
        return QVariant();
    const auto pending = m_pending.constFind(key);
    return pending != m_pending.cend() ? *pending : m_defaults->objectForKey(key);
}

// Expects the full "values.KEY" path as its key, the same form in which this class announces
// changes; a bare setting name gives an empty value.
QVariant DefaultsController::valueForKey(const QString &key) const
{
    return valueForKeyPath(key);
}

bool DefaultsController::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    const QString key = keyOfPath(keyPath);
    if (key.isEmpty() || !m_defaults)
        return false;
    // Must come before the write, because the subscription is what tells this controller's
    // observers about it.
    forward(key);
    if (m_appliesImmediately)
        return m_defaults->setObject(value, key);
    // Held back: the defaults do not change, so the controller announces the change itself.
    changeValueForKey(keyPath, [&] { m_pending.insert(key, value); });
    return true;
}

ObserverToken DefaultsController::observe(const QString &keyPath, Observer observer, int options)
{
    const QString key = keyOfPath(keyPath);
    if (!key.isEmpty())
        forward(key);
    return Observable::observe(keyPath, std::move(observer), options);
}

// Subscribes to a setting at most once; a second subscription would announce each change twice.
void DefaultsController::forward(const QString &key)
{
    if (!m_defaults || m_forwarding.count(key))
        return;
    const QString keyPath = valuesPrefix + key;
    // The prior notice arrives while the defaults still hold the old value, so the controller's own
    // observers get the right old and new values.
    m_forwarding.emplace(key,
                         m_defaults->observe(
                             key,
                             [this, key, keyPath](const KeyValueChange &change) {
                                 // Direct changes to the stored value are not announced while a
                                 // held-back value exists, since valueForKeyPath() keeps answering
                                 // the held-back one.
                                 if (m_pending.contains(key))
                                     return; // a held-back value hides the setting
                                 if (change.isPrior)
                                     willChangeValueForKey(keyPath);
                                 else
                                     didChangeValueForKey(keyPath);
                             },
                             Prior));
}

ObserverToken DefaultsController::bind(const QString &keyPath, std::function<void(const QVariant &)> apply,
                                       const QString &transformerName)
{
    auto transform = [transformerName](const QVariant &value) {
        // Looked up by name at every notice, so a transformer registered after the binding was
        // made is used from the next change on.
        const auto transformer = ValueTransformer::valueTransformerForName(transformerName);
        return transformer ? transformer->transformedValue(value) : value;
    };
    // Initial makes the observer run once at registration, which gives `apply` its first value.
    return observe(
        keyPath,
        [apply = std::move(apply), transform](const KeyValueChange &change) { apply(transform(change.newValue)); },
        Initial);
}

// Answers false and writes nothing when the transformer works in one direction only.
bool DefaultsController::setBoundValue(const QVariant &value, const QString &keyPath, const QString &transformerName)
{
    const auto transformer = ValueTransformer::valueTransformerForName(transformerName);
    if (transformer && !transformer->allowsReverseTransformation())
        return false;
    return setValueForKeyPath(transformer ? transformer->reverseTransformedValue(value) : value, keyPath);
}

void DefaultsController::save()
{
    // Iterates over a copy because the loop removes entries from m_pending. Entries exist only if
    // there are defaults, as setValueForKeyPath() refuses to store without them.
    const QVariantMap pending = m_pending;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        // Observers hear it as a change of the setting from its stored value.
        m_pending.remove(it.key());
        // Written after the entry is removed; otherwise the subscription would take the value as
        // still held back and swallow the notice.
        m_defaults->setObject(it.value(), it.key());
    }
}

void DefaultsController::revert()
{
    const QStringList keys = m_pending.keys();
    // Each removal runs inside changeValueForKey(), so observers see the value go from the
    // held-back one to the stored one.
    for (const QString &key : keys)
        changeValueForKey(valuesPrefix + key, [&] { m_pending.remove(key); });
}

void DefaultsController::revertToInitialValues()
{
    // Held-back values go first, as they would hide the restored ones and silence their notices.
    revert();
    if (!m_defaults)
        return;
    const QVariantMap registered = m_defaults->registrationDomain();
    for (auto it = m_initialValues.cbegin(); it != m_initialValues.cend(); ++it) {
        // With a registered size of 12, an initial 12 removes the user's entry and lets the 12
        // show through, while an initial 14 is written as a user value.
        forward(it.key());
        // Where the registered value is the initial one, dropping the user's value keeps the settings file clean.
        if (registered.value(it.key()) == it.value())
            m_defaults->removeObjectForKey(it.key());
        else
            m_defaults->setObject(it.value(), it.key());
    }
}

} // namespace platform
