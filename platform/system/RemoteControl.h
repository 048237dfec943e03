#pragma once

#include <QObject>

namespace platform {

class RemoteControl;

// Where the remote's buttons go; the answer says whether the button was used.
class RemoteControlDelegate
{
public:
    virtual ~RemoteControlDelegate() = default;
    virtual bool sendRemoteButtonEvent(int button, bool pressedDown, RemoteControl *remote)
    {
        (void)button, (void)pressedDown, (void)remote;
        return false;
    }
};

// The remote control: the keyboard's media keys, reported with the remote's button codes on press and on
// release. A key is taken away from the focused widget only when the delegate used it.
class RemoteControl : public QObject
{
    Q_OBJECT

public:
    enum Button {
        ButtonPlus = 2,
        ButtonMinus = 4,
        ButtonMenu = 8,
        ButtonPlay = 16,
        ButtonRight = 32,
        ButtonLeft = 64,
        ButtonPlaySleep = 1024, // play held down
    };

    explicit RemoteControl(RemoteControlDelegate *delegate);
    ~RemoteControl() override;

    void startListening();
    void stopListening();
    bool isListening() const { return m_listening; }

    // The button of a Qt key (0: none); auto-repeated play is "play held".
    static int buttonForKey(int qtKey, bool autoRepeat);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RemoteControlDelegate *m_delegate;
    bool m_listening = false;
};

} // namespace platform
