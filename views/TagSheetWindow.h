#pragma once

#include <KXHUDWindow.h>

#include <QList>
#include <QPair>
#include <QWidget>

// A dark panel of the tag editors whose controls are laid out in a body that fills it below the title bar.
class TagSheetWindow : public KXHUDWindow
{
    Q_OBJECT

public:
    TagSheetWindow(const QSizeF &size, const QString &title, bool displayTitle);

    QWidget *body() const { return m_body; }
    // Makes the view a view of this window that always lies over the placeholder, a widget of the body's
    // layout.
    void placeView(platform::View *view, QWidget *placeholder);
    // Clicks the enabled default button of the body; false when there is none.
    bool pressDefaultButton();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutBody();
    void placeViews();

    QWidget *m_body;
    QList<QPair<platform::View *, QWidget *>> m_placed;
};
