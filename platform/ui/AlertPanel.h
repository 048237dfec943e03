#pragma once

#include "PanelRunner.h"
#include "Sheet.h"

#include <QString>
#include <QStringList>

namespace platform {

// A message with buttons, run modally or as a sheet. Buttons are added in order and answer the return codes
// 1000, 1001, 1002, ...; the first is the default button (Return), and a button titled "Cancel" answers
// Escape. The texts are shown as plain text: messages often quote file and tag names.
class AlertPanel : public RunnablePanel
{
public:
    enum Style { WarningAlertStyle = 0, InformationalAlertStyle = 1, CriticalAlertStyle = 2 };
    enum Return { FirstButtonReturn = 1000, SecondButtonReturn = 1001, ThirdButtonReturn = 1002 };
    // The classic three-button alert answers these.
    enum ClassicReturn { DefaultReturn = 1, AlternateReturn = 0, OtherReturn = -1 };

    AlertPanel() = default;

    QString messageText() const { return m_message; }
    void setMessageText(const QString &text) { m_message = text; }
    QString informativeText() const { return m_informative; }
    void setInformativeText(const QString &text) { m_informative = text; }
    Style alertStyle() const { return m_style; }
    void setAlertStyle(Style style) { m_style = style; }

    // Answers the button's return code. An alert without buttons shows one "OK".
    int addButtonWithTitle(const QString &title);
    QStringList buttonTitles() const;

    int runModal();
    // The panel must live until `didEnd` has run.
    void beginSheetModalForWindow(Window *parent, std::function<void(AlertPanel *, int, const std::any &)> didEnd,
                                  std::any context = {});

    // The classic alert: a default button (OK when empty), an alternate and an other button (none when
    // empty); answers DefaultReturn, AlternateReturn or OtherReturn.
    static int runAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                             const QString &alternateButton = QString(), const QString &otherButton = QString());

    std::unique_ptr<QDialog> makeDialog(QWidget *parent) override;
    int finishDialog(QDialog &dialog, int dialogResult) override;

private:
    QString m_message;
    QString m_informative;
    Style m_style = WarningAlertStyle;
    QStringList m_buttons;
};

} // namespace platform
