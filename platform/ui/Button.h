#pragma once

#include "ButtonCell.h"
#include "Control.h"

#include <memory>

namespace platform {

class Menu;

// A push button, check box, radio button or image button, drawn and tracked by its ButtonCell.
class Button : public Control
{
    Q_OBJECT

public:
    explicit Button(const QRectF &frame = QRectF(), std::unique_ptr<ButtonCell> cell = nullptr);

    ButtonCell *buttonCell() const { return static_cast<ButtonCell *>(cell()); }

    QString title() const { return buttonCell()->title(); }
    void setTitle(const QString &title) { buttonCell()->setTitle(title); }
    QString alternateTitle() const { return buttonCell()->alternateTitle(); }
    void setAlternateTitle(const QString &title) { buttonCell()->setAlternateTitle(title); }
    Image image() const { return buttonCell()->image(); }
    void setImage(const Image &image) { buttonCell()->setImage(image); }
    Image alternateImage() const { return buttonCell()->alternateImage(); }
    void setAlternateImage(const Image &image) { buttonCell()->setAlternateImage(image); }
    CellImagePosition imagePosition() const { return buttonCell()->imagePosition(); }
    void setImagePosition(CellImagePosition position) { buttonCell()->setImagePosition(position); }
    void setButtonType(ButtonType type) { buttonCell()->setButtonType(type); }
    BezelStyle bezelStyle() const { return buttonCell()->bezelStyle(); }
    void setBezelStyle(BezelStyle style) { buttonCell()->setBezelStyle(style); }
    bool isBordered() const { return buttonCell()->isBordered(); }
    void setBordered(bool bordered) { buttonCell()->setBordered(bordered); }
    bool isTransparent() const { return buttonCell()->isTransparent(); }
    void setTransparent(bool transparent) { buttonCell()->setTransparent(transparent); }
    int state() const { return buttonCell()->state(); }
    void setState(int state) { buttonCell()->setState(state); }
    bool allowsMixedState() const { return buttonCell()->allowsMixedState(); }
    void setAllowsMixedState(bool allows) { buttonCell()->setAllowsMixedState(allows); }
    void setNextState() { buttonCell()->setNextState(); }
    QString keyEquivalent() const { return buttonCell()->keyEquivalent(); }
    void setKeyEquivalent(const QString &key) { buttonCell()->setKeyEquivalent(key); }
    unsigned keyEquivalentModifierMask() const { return buttonCell()->keyEquivalentModifierMask(); }
    void setKeyEquivalentModifierMask(unsigned mask) { buttonCell()->setKeyEquivalentModifierMask(mask); }

    // The menu of the view (a context menu), shared with whoever else shows it; none by default.
    std::shared_ptr<Menu> menu() const { return m_menu; }
    void setMenu(std::shared_ptr<Menu> menu) { m_menu = std::move(menu); }

    // Highlights, takes the next state, draws, and sends the action.
    void performClick() override;
    bool performKeyEquivalent(const Event &event) override;

protected:
    void mouseUpInside(const QPointF &point) override;

private:
    std::shared_ptr<Menu> m_menu;
};

} // namespace platform
