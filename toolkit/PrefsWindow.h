#pragma once

#include <Window.h>

// The preferences window: a plain window that closes on the Escape key, committing the field being edited.
class PrefsWindow : public platform::Window
{
    Q_OBJECT

public:
    explicit PrefsWindow(const QRectF &contentRect,
                         unsigned styleMask = TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask);

    // The window takes the first responder from a field being edited, which commits the edited value.
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const platform::Event &event) override;
    // Ends any field editing, then closes.
    // The window manager's close button comes here too.
    void closeWindow() override;
};
