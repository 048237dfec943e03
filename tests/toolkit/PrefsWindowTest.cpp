/*
 * Checks that Escape closes the preferences window without losing an edit in progress. The field
 * logs when it gives up the first responder and the window logs when it is about to close, so one
 * list shows both events and their order.
 */
#include "PrefsWindow.h"
#include "ToolkitTestSupport.h"

#include <platform/ui/Event.h>

#include <gtest/gtest.h>

namespace {

// A field being edited: it hands its value on when it gives up the first responder.
class EditedField : public platform::View
{
public:
    using View::View;
    // Must be set before the field can lose the first responder, since it is used there without a
    // null check.
    QStringList *log = nullptr;
    bool acceptsFirstResponder() const override { return true; }
    bool resignFirstResponder() override
    {
        log->append(QStringLiteral("commit"));
        return true;
    }
};

TEST(PrefsWindowTest, EscapeCommitsTheEditedFieldAndCloses)
{
    const struct
    {
        unsigned short key;
        bool closes;
    } cases[] = {{platform::keycode::Escape, true}, {platform::keycode::Return, false}};
    for (const auto &c : cases) {
        PrefsWindow window(QRectF(0, 0, 200, 100));
        platform::View *content = installContentView(window);
        auto *field = new EditedField(QRectF(10, 10, 100, 20));
        content->addSubview(field);
        QStringList log;
        field->log = &log;
        QObject::connect(&window, &platform::Window::willClose, [&] { log.append(QStringLiteral("close")); });
        window.orderFront();
        ASSERT_TRUE(window.makeFirstResponder(field));

        window.sendEvent(platform::Event::keyEvent(platform::Event::KeyDown, c.key, QString(), 0));
        // The commit has to come before the close; Return causes neither.
        EXPECT_EQ(log, c.closes ? QStringList({"commit", "close"}) : QStringList()) << c.key;
        EXPECT_EQ(window.isVisible(), !c.closes) << c.key;
    }
}

} // namespace
