#pragma once

#include "NamedControl.h"

#include <QPointer>

class EzView;
class KXBackgroundView;
class KXButton;
class KXPopUpButton;
namespace platform {
class Button;
class TextField;
class TokenField;
class View;
} // namespace platform

// The share tray's views, built into the photo grid's tab. Closed, the tray's panel waits just below the tab,
// which clips it; laid out from its foot up it holds the problem line, the e-mail field, the people with their
// Clear and quick-add buttons, and the title bar between Cancel and Share. The tab's view tree frees them; the
// tray takes its panel out of the tab when it goes first.
class ShareTrayViews
{
public:
    explicit ShareTrayViews(platform::View &photoTab);
    ~ShareTrayViews();
    ShareTrayViews(const ShareTrayViews &) = delete;
    ShareTrayViews &operator=(const ShareTrayViews &) = delete;

    // The panel that slides: its frame tells whether the tray is open.
    KXBackgroundView *panel() const;
    // The people to share with, dropped from the tag grid or added through the quick-add menu.
    EzView *people() const;
    // Cancel or Share, by its tag (ShareTray::ShareCancelTag, ShareTray::ShareSendTag).
    platform::Button *button(int tag) const;
    KXButton *clearButton() const;
    KXPopUpButton *quickAddButton() const;
    platform::TokenField *emailField() const;
    // What stopped the last share (addresses that are not valid, nobody to share with).
    platform::TextField *problemLine() const;
    // The tray's buttons under the names `--show commands` lists them by.
    NamedControls controls() const;

private:
    QPointer<KXBackgroundView> m_panel;
    QPointer<platform::Button> m_cancel;
    QPointer<platform::Button> m_send;
    QPointer<EzView> m_people;
    QPointer<KXButton> m_clear;
    QPointer<KXPopUpButton> m_quickAdd;
    QPointer<platform::TokenField> m_email;
    QPointer<platform::TextField> m_problem;
};
