/*
 * Checks the controller that offers user defaults under key paths beginning with "values.". It
 * covers reading and writing, notices to observers, changes held back until save, and bindings
 * that pass through a named transformer. The fixture gives each test its own file in a temporary
 * directory and two registered values, and collects the notices as text, so a test can compare the
 * whole sequence of changes at its end.
 */
#include "DefaultsController.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "ValueTransformer.h"

#include <gtest/gtest.h>

using namespace platform;

namespace defaults_controller_test {

class DefaultsControllerTest : public ::testing::Test
{
protected:
    DefaultsControllerTest()
        : defaults(testsupport::makeTempDir() + QStringLiteral("/d.plist"))
    {
        // Registered values are fallbacks: they are read when the user has set nothing and do not
        // count as stored by the user.
        defaults.registerDefaults(
            {{QStringLiteral("size"), 48}, {QStringLiteral("view"), QStringLiteral("Photo Grid")}});
    }

    // Records "old->new" of every change of a key path.
    ObserverToken record(DefaultsController &controller, const QString &keyPath)
    {
        // The observer writes to the fixture's log and is active while the returned token is held,
        // so the caller has to keep the token.
        return controller.observe(keyPath, [this](const KeyValueChange &c) {
            log << c.oldValue.toString() + QStringLiteral("->") + c.newValue.toString();
        });
    }

    UserDefaults defaults;
    QStringList log;
};

class DoublingTransformer : public ValueTransformer
{
public:
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant &v) const override { return v.toInt() * 2; }
    // Whole-number division, so only even values survive the way back and forth: 200 gives 100 and
    // 200 again, but 5 gives 2 and then 4.
    QVariant reverseTransformedValue(const QVariant &v) const override { return v.toInt() / 2; }
};

TEST_F(DefaultsControllerTest, KeyPathsReachTheSettingsAndObserversHearEveryChange)
{
    DefaultsController controller(&defaults);
    EXPECT_EQ(controller.initialValues(), defaults.registrationDomain());
    EXPECT_EQ(controller.valueForKeyPath(QStringLiteral("values.size")).toInt(), 48);
    // Without the "values." prefix the path leads to no setting, and the prefix with no key after
    // it is refused on writing.
    EXPECT_FALSE(controller.valueForKeyPath(QStringLiteral("size")).isValid());
    EXPECT_FALSE(controller.setValueForKeyPath(1, QStringLiteral("values.")));

    ObserverToken token = record(controller, QStringLiteral("values.size"));
    EXPECT_TRUE(controller.setValueForKeyPath(64, QStringLiteral("values.size")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("size")), 64);
    defaults.setInteger(80, QStringLiteral("size")); // behind the controller's back
    controller.revertToInitialValues();
    // The middle entry comes from the write made directly to the defaults, so the controller must
    // listen to them and not only report its own writes.
    EXPECT_EQ(log, QStringList({"48->64", "64->80", "80->48"}));
    // Back at the registered value, the user's own value is gone rather than a copy of it.
    EXPECT_FALSE(defaults.persistentDomain().contains(QStringLiteral("size")));
}

TEST_F(DefaultsControllerTest, HeldBackChangesWaitForSaveAndRevertDropsThem)
{
    DefaultsController controller(&defaults);
    controller.setAppliesImmediately(false);
    ObserverToken token = record(controller, QStringLiteral("values.view"));

    controller.setValueForKeyPath(QStringLiteral("Trash"), QStringLiteral("values.view"));
    // The controller already answers with the held value while the defaults still give the old
    // one.
    EXPECT_EQ(controller.valueForKeyPath(QStringLiteral("values.view")).toString(), QStringLiteral("Trash"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("view")), QStringLiteral("Photo Grid"));
    EXPECT_TRUE(controller.hasUnappliedChanges());
    // Dropping the held change is a change for observers too, logged as "Trash->Photo Grid".
    controller.revert();
    EXPECT_FALSE(controller.hasUnappliedChanges());

    controller.setValueForKeyPath(QStringLiteral("Box Grid"), QStringLiteral("values.view"));
    controller.save();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("view")), QStringLiteral("Box Grid"));
    // Box Grid is logged twice, once when it is held and once when save() writes it to the
    // defaults, both times with Photo Grid as the old value.
    EXPECT_EQ(log,
              QStringList({"Photo Grid->Trash", "Trash->Photo Grid", "Photo Grid->Box Grid", "Photo Grid->Box Grid"}));
}

TEST_F(DefaultsControllerTest, BindingGetsTheValueNowAndLaterThroughItsTransformer)
{
    // The name is registered for the whole process, not for this test alone, so it is cleared at
    // the end.
    ValueTransformer::setValueTransformer(std::make_shared<DoublingTransformer>(), QStringLiteral("Doubling"));
    DefaultsController controller(&defaults);
    QList<int> seen;
    // The setter is called during bind() with the current value: 48 doubled is 96.
    ObserverToken binding = controller.bind(
        QStringLiteral("values.size"), [&](const QVariant &v) { seen << v.toInt(); }, QStringLiteral("Doubling"));
    // The value is halved on the way in, so 100 is stored, and doubled for the binding, which sees
    // 200.
    EXPECT_TRUE(controller.setBoundValue(200, QStringLiteral("values.size"), QStringLiteral("Doubling")));
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("size")), 100);
    // Ends the binding, so the 1 written next must not reach the list.
    binding.reset();
    defaults.setInteger(1, QStringLiteral("size"));
    EXPECT_EQ(seen, QList<int>({96, 200}));
    ValueTransformer::setValueTransformer(nullptr, QStringLiteral("Doubling"));
}

} // namespace defaults_controller_test
