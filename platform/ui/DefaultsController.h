#pragma once

#include "Observable.h"

#include <QHash>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>

namespace platform {

class UserDefaults;

// The controller that bindings use to reach the user's settings: the key path "values.KEY" stands for the
// setting KEY. Observers of such a key path hear of every change of the setting, also of changes made on
// the user defaults directly. With appliesImmediately() off, changes are held back until save() and can be
// dropped with revert(). The initial values are what revertToInitialValues() restores; the shared
// controller takes them from the registration domain unless the program sets others.
class DefaultsController : public Observable
{
public:
    inline static const QString valuesPrefix = QStringLiteral("values.");

    // The controller over the standard user defaults.
    static DefaultsController &shared();

    explicit DefaultsController(UserDefaults *defaults, const QVariantMap &initialValues = {});
    ~DefaultsController() override;
    DefaultsController(const DefaultsController &) = delete;
    DefaultsController &operator=(const DefaultsController &) = delete;

    UserDefaults *defaults() const { return m_defaults; }

    QVariantMap initialValues() const { return m_initialValues; }
    void setInitialValues(const QVariantMap &values) { m_initialValues = values; }

    bool appliesImmediately() const { return m_appliesImmediately; }
    void setAppliesImmediately(bool on) { m_appliesImmediately = on; }
    bool hasUnappliedChanges() const { return !m_pending.isEmpty(); }

    // "values.KEY"; any other key path answers an empty value and is not set.
    QVariant valueForKeyPath(const QString &keyPath) const;
    bool setValueForKeyPath(const QVariant &value, const QString &keyPath);
    QVariant valueForKey(const QString &key) const override;

    // Observing a "values." key path also follows changes made on the user defaults themselves. This hides
    // Observable::observe on purpose: observers registered through the base class only hear of changes made
    // through this controller.
    [[nodiscard]] ObserverToken observe(const QString &keyPath, Observer observer, int options = NoOptions);

    // A one-way binding: `apply` gets the value now and after every change, passed through the named value
    // transformer when one is given (an unknown name binds the untransformed value).
    [[nodiscard]] ObserverToken bind(const QString &keyPath, std::function<void(const QVariant &)> apply,
                                     const QString &transformerName = QString());
    // The way back from a control: reverses the named transformer when it allows that.
    bool setBoundValue(const QVariant &value, const QString &keyPath, const QString &transformerName = QString());

    // Applies the held-back changes to the user defaults.
    void save();
    // Drops the held-back changes.
    void revert();
    // Gives every key with an initial value that value again (and drops held-back changes).
    void revertToInitialValues();

    static QString keyOfPath(const QString &keyPath);

private:
    void forward(const QString &key);

    UserDefaults *m_defaults;
    QVariantMap m_initialValues;
    bool m_appliesImmediately = true;
    QVariantMap m_pending;
    // One subscription per setting that someone reached through the controller.
    std::map<QString, ObserverToken> m_forwarding;
};

} // namespace platform
