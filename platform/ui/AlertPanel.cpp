/*
 * Shows an alert as a QMessageBox, modally or as a sheet, through PanelRunner. makeDialog builds
 * the box and stores a return code on each button, counted from FirstButtonReturn in the order
 * added; finishDialog reads back the code of the clicked one.
 */
#include "AlertPanel.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

const char *const kReturnCode = "platformReturnCode";

QString okTitle()
{
    return QCoreApplication::translate("AlertPanel", "OK");
}

QMessageBox::Icon iconForStyle(AlertPanel::Style style)
{
    switch (style) {
    case AlertPanel::CriticalAlertStyle:
        return QMessageBox::Critical;
    case AlertPanel::InformationalAlertStyle:
        return QMessageBox::Information;
    case AlertPanel::WarningAlertStyle:
        break;
    }
    return QMessageBox::Warning;
}

} // namespace

int AlertPanel::addButtonWithTitle(const QString &title)
{
    m_buttons.append(title);
    return FirstButtonReturn + int(m_buttons.size()) - 1;
}

// Never empty, so makeDialog has a default button and finishDialog a last one.
QStringList AlertPanel::buttonTitles() const
{
    return m_buttons.isEmpty() ? QStringList {okTitle()} : m_buttons;
}

int AlertPanel::runModal()
{
    return PanelRunner::shared().runModal(*this);
}

void AlertPanel::beginSheetModalForWindow(Window *parent,
                                          std::function<void(AlertPanel *, int, const std::any &)> didEnd,
                                          std::any context)
{
    // The mark is undone only if it was set here, and before didEnd runs. The closure copies
    // didEnd and context but holds a bare this, so the panel must live until the sheet ends.
    const bool marked = Sheet::beginPanelSheet(parent);
    PanelRunner::shared().beginSheet(*this, parent, [=, this](int code) {
        if (marked)
            Sheet::endPanelSheet(parent);
        if (didEnd)
            didEnd(this, code, context);
    });
}

int AlertPanel::runAlertPanel(const QString &title, const QString &message, const QString &defaultButton,
                              const QString &alternateButton, const QString &otherButton)
{
    AlertPanel alert;
    alert.setMessageText(title);
    alert.setInformativeText(message);
    alert.addButtonWithTitle(defaultButton.isEmpty() ? okTitle() : defaultButton);
    if (!alternateButton.isEmpty())
        alert.addButtonWithTitle(alternateButton);
    if (!otherButton.isEmpty())
        alert.addButtonWithTitle(otherButton);
    const int code = alert.runModal();
    if (code == FirstButtonReturn)
        return DefaultReturn;
    // Without an alternate title the other button is added second, so its code has to fall through
    // to OtherReturn.
    if (code == SecondButtonReturn && !alternateButton.isEmpty())
        return AlternateReturn;
    return OtherReturn;
}

std::unique_ptr<QDialog> AlertPanel::makeDialog(QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    // Keeps Qt from guessing that a message with markup in it is rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(m_message);
    box->setInformativeText(m_informative);
    box->setIcon(iconForStyle(m_style));
    const QStringList titles = buttonTitles();
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton *button = box->addButton(titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        // All buttons after the first share one role, so the role could not tell them apart.
        button->setProperty(kReturnCode, FirstButtonReturn + i);
        if (i == 0)
            box->setDefaultButton(button);
        if (titles[i] == QCoreApplication::translate("AlertPanel", "Cancel"))
            box->setEscapeButton(button);
    }
    return box;
}

// With three buttons, closing the box gives FirstButtonReturn + 2.
int AlertPanel::finishDialog(QDialog &dialog, int)
{
    auto *box = qobject_cast<QMessageBox *>(&dialog);
    const QAbstractButton *clicked = box ? box->clickedButton() : nullptr;
    // Closing the box without a button counts as the last button, the usual place of Cancel.
    return clicked ? clicked->property(kReturnCode).toInt() : FirstButtonReturn + int(buttonTitles().size()) - 1;
}

} // namespace platform
