#pragma once

#include "ContactTokenFieldDelegate.h"
#include "ShareTrayCloser.h"

#include <ObserverToken.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class AppController;
class EzView;
class GenericTagDelegate;
class MainWindow;
class MenuCommands;

// The main window's share tray at work: its people (dropped from the tag grid or added through the quick-add
// menu), its e-mail field, its buttons, and its sliding open over the foot of the photo grid. The share
// button of the bottom strip and "Share Selected Photos..." open and close it through the share command.
class ShareTray : public QObject, public ShareTrayCloser
{
    Q_OBJECT

public:
    ShareTray(AppController &controller, MainWindow &window, MenuCommands &commands);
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
    void closeTray() override;
    // The people the photos go to: the tray's list.
    GenericTagDelegate &people() const { return *m_tags; }

private:
    void wireTags();
    void wireButtons();
    void rebuildQuickAddMenu();
    void empty();

    AppController &m_controller;
    MainWindow &m_window;
    MenuCommands &m_commands;
    std::unique_ptr<GenericTagDelegate> m_tags;
    ContactTokenFieldDelegate m_tokens;
    QPointer<EzView> m_trayView;
    QPointer<platform::TokenField> m_field;
    std::vector<platform::ObserverToken> m_observations;
};
