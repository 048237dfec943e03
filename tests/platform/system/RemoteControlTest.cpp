/*
 * Checks how media keys become remote-control buttons and who gets to see them. One test reads the
 * key-to-button table directly; the other sends key events to a widget through QApplication and
 * watches both ends, the buttons the delegate recorded and the presses the widget received. The
 * delegate's answer decides whether a key stops there or goes on to the widget, and reports come
 * only between startListening and stopListening.
 */
#include "RemoteControl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

struct RecordingRemoteDelegate : platform::RemoteControlDelegate
{
    QList<QPair<int, bool>> buttons;
    // The answer given for each button: true keeps the key from the window, false lets it through.
    bool takes = true;
    bool sendRemoteButtonEvent(int button, bool pressedDown, platform::RemoteControl *) override
    {
        buttons.append({button, pressedDown});
        return takes;
    }
};

// A window that counts the keys that reach it.
struct KeyCountingWindow : QWidget
{
    // Counts presses only, so a release that got through would not show here.
    int keys = 0;
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

} // namespace

TEST(RemoteControl, MediaKeysAreTheRemotesButtons)
{
    const struct
    {
        int key;
        bool repeat;
        // 0 means the key is no remote button, as for Space.
        int button;
    } rows[] = {
        {Qt::Key_MediaTogglePlayPause, false, platform::RemoteControl::ButtonPlay},
        {Qt::Key_MediaPlay, true, platform::RemoteControl::ButtonPlaySleep},
        {Qt::Key_MediaNext, false, platform::RemoteControl::ButtonRight},
        {Qt::Key_MediaPrevious, false, platform::RemoteControl::ButtonLeft},
        {Qt::Key_VolumeUp, false, platform::RemoteControl::ButtonPlus},
        {Qt::Key_VolumeDown, false, platform::RemoteControl::ButtonMinus},
        {Qt::Key_MediaStop, false, platform::RemoteControl::ButtonMenu},
        {Qt::Key_Space, false, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(platform::RemoteControl::buttonForKey(row.key, row.repeat), row.button) << row.key;
}

TEST(RemoteControl, ReportsPressAndReleaseAndLetsUnusedKeysThrough)
{
    RecordingRemoteDelegate delegate;
    platform::RemoteControl remote(&delegate);
    remote.startListening();
    KeyCountingWindow window;

    QKeyEvent press(QEvent::KeyPress, Qt::Key_MediaNext, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_MediaNext, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    QApplication::sendEvent(&window, &release);
    // Without repeat, Key_MediaNext maps to one button, and its press and release both arrive as
    // 32.
    EXPECT_EQ(delegate.buttons, (QList<QPair<int, bool>> {{32, true}, {32, false}}));
    EXPECT_EQ(window.keys, 0);

    delegate.takes = false;
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(window.keys, 1) << "a button nobody used reaches the window";
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&window, &letter);
    // Two events from the first pair and the refused press make 3; the letter maps to no button,
    // so the delegate is not asked.
    EXPECT_EQ(delegate.buttons.size(), 3);

    remote.stopListening();
    QApplication::sendEvent(&window, &press);
    EXPECT_EQ(delegate.buttons.size(), 3);
}
