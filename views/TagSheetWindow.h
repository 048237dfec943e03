#pragma once

#include <Button.h>
#include <KXHUDWindow.h>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <functional>

class QWidget;

// A dark panel of the tag editors whose controls are laid out in a body that fills it below the title bar.
// A panel that hangs as a sheet can take the height its body asks for, keeping its top edge, and draw a frame
// around itself.
class TagSheetWindow : public KXHUDWindow
{
    Q_OBJECT

public:
    TagSheetWindow(const QSizeF &size, const QString &title, bool displayTitle);

    QWidget *body() const { return m_body; }
    // Makes the view a view of this window that always lies over the placeholder, a widget of the body's
    // layout, `inset` points inside it, and shows only while the placeholder does.
    void placeView(platform::View *view, QWidget *placeholder, int inset = 0);
    // The button that Return and Enter press when no field takes them (none: a default push button of the
    // body, if any).
    void setDefaultButton(platform::Button *button) { m_defaultButton = button; }
    platform::Button *defaultButton() const { return m_defaultButton; }
    // Clicks the enabled default button; false when there is none.
    bool pressDefaultButton();
    // With `on`, the panel's height follows what its body's layout asks for, now and whenever it changes (a
    // hint shown or hidden), with its top edge kept, and never less than `leastHeight`.
    void setFitsBody(bool on, double leastHeight = 0);
    void fitToBody();
    // A light line around the panel's edge, inside it.
    void setDrawsFrame(bool on);

    // What Close Window and the window manager's close button do: a sheet ends as its own Cancel or Done
    // ends it, so that the window it hangs from takes clicks again. Unset, the panel just closes.
    void setCloseAction(std::function<void()> close) { m_closeAction = std::move(close); }
    void performClose() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutBody();
    void placeViews();

    QWidget *m_body;
    QWidget *m_frameLine = nullptr;
    struct Placed
    {
        QPointer<platform::View> view;
        QPointer<QWidget> placeholder;
        int inset;
    };
    QList<Placed> m_placed;
    QPointer<platform::Button> m_defaultButton;
    bool m_fitsBody = false;
    double m_leastHeight = 0;
    std::function<void()> m_closeAction;
};
