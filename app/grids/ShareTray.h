#pragma once

#include "NamedControl.h"
#include "ShareTrayViews.h"

#include <ObserverToken.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class GenericTagDelegate;
class KXScrollView;
class MainViewState;
class ShareTrayHost;
namespace platform {
class Button;
class TokenFieldDelegate;
} // namespace platform

// The main window's share tray at work: its people (dropped from the tag grid or added through the quick-add
// menu), its e-mail field, its buttons, and its sliding open over the foot of the photo grid. The share
// button of the bottom strip and "Share Selected Photos..." open and close it through the share command.
class ShareTray : public QObject
{
    Q_OBJECT

public:
    // The tray waits just below the photo grid; opening lifts it by its height, and the grid's scroll view gives
    // up as much at its foot.
    static constexpr double ShareTrayHeight = 200.0;
    // The tags of the tray's buttons: Cancel closes the tray, Share shares and closes it.
    static constexpr int ShareCancelTag = 1, ShareSendTag = 2;
    // The e-mail field's kind of contact data (e-mail addresses).
    static constexpr int ShareEmailFieldTag = 2;

    // Where the tray works: the photo grid's tab it is built in, the grid's scroll view that makes room for it,
    // and the bottom strip's share button that opens and closes it.
    struct Places
    {
        platform::View *photoTab = nullptr;
        KXScrollView *photoGrid = nullptr;
        platform::Button *shareButton = nullptr;
    };

    // The tray's people follow the view in front as the grids' lists do; the e-mail field completes through
    // `contacts`, which outlives the tray.
    ShareTray(ShareTrayHost &host, const MainViewState &views, platform::TokenFieldDelegate &contacts,
              const Places &places);
    ~ShareTray() override;

    bool isOpen() const;
    // Opens a closed tray, closes an open one. After a share (or Cancel) the tray is also emptied.
    void toggle(bool closeAfterShare);
    // The addresses the e-mail field holds, also while the user is still typing in it.
    QStringList typedAddresses() const;
    // Types the addresses into the e-mail field, as the user does.
    void typeAddresses(const QStringList &addresses);
    // Presses one of the tray's buttons (Cancel or Share).
    void pressButton(int tag);
    // The line under the e-mail field that says why the last share did not go out; empty hides it.
    void showProblem(const QString &text);
    QString problem() const;
    // The controller closes the tray through the share command, which then also empties it.
    void closeTray();
    // The people the photos go to: the tray's list.
    GenericTagDelegate &people() const { return *m_tags; }
    // The tray's views, and its buttons under the names `--show commands` lists them by.
    const ShareTrayViews &views() const { return m_views; }
    NamedControls controls() const { return m_views.controls(); }

private:
    void wireTags();
    void wireButtons();
    void rebuildQuickAddMenu();
    void empty();

    ShareTrayHost &m_host;
    QPointer<KXScrollView> m_photoGrid;
    QPointer<platform::Button> m_shareButton;
    std::unique_ptr<GenericTagDelegate> m_tags;
    platform::TokenFieldDelegate &m_tokens;
    // Built after the people's list and freed before it, which the people's view shows.
    ShareTrayViews m_views;
    std::vector<platform::ObserverToken> m_observations;
};
