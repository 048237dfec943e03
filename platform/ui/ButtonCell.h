#pragma once

#include "ActionCell.h"

namespace platform {

// How a button shows its state and its highlight: a mask of these bits (showsStateBy, highlightsBy).
enum CellMask : int {
    NoCellMask = 0,
    ContentsCellMask = 1,
    PushInCellMask = 2,
    ChangeGrayCellMask = 4,
    ChangeBackgroundCellMask = 8,
};

enum ButtonType {
    MomentaryLightButton = 0,
    PushOnPushOffButton = 1,
    ToggleButton = 2,
    SwitchButton = 3,
    RadioButton = 4,
    MomentaryChangeButton = 5,
    OnOffButton = 6,
    MomentaryPushInButton = 7,
};

enum BezelStyle { RoundedBezelStyle = 1, RegularSquareBezelStyle = 2, ShadowlessSquareBezelStyle = 6 };

enum CellImagePosition { NoImage, ImageOnly, ImageLeft, ImageRight, ImageBelow, ImageAbove, ImageOverlaps };

// A button's cell: title and alternate title, image and alternate image with their position, the
// button type (which sets how state and highlight show), bezel and key equivalent.
class ButtonCell : public ActionCell
{
public:
    ButtonCell();
    explicit ButtonCell(const QString &title);
    explicit ButtonCell(const Image &image);

    QString title() const override { return m_title; }
    void setTitle(const QString &title) override;
    QString alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const QString &title);
    Image alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const Image &image);
    CellImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(CellImagePosition position);

    ButtonType buttonType() const { return m_buttonType; }
    // Sets the type and the show-state and highlight masks that go with it.
    void setButtonType(ButtonType type);
    int showsStateBy() const { return m_showsStateBy; }
    void setShowsStateBy(int mask) { m_showsStateBy = mask; }
    int highlightsBy() const { return m_highlightsBy; }
    void setHighlightsBy(int mask) { m_highlightsBy = mask; }

    BezelStyle bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(BezelStyle style);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);

    // The key that clicks the button, with its modifier flags (only the device-independent ones count).
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key) { m_keyEquivalent = key; }
    unsigned keyEquivalentModifierMask() const { return m_keyModifiers; }
    void setKeyEquivalentModifierMask(unsigned mask) { m_keyModifiers = mask; }
    bool matchesKeyEquivalent(const QString &characters, unsigned modifierFlags) const;

    // Whether the look is the "alternate" one now: on state shown by contents, or highlighted by contents.
    bool showsAlternate() const;

    QSizeF cellSize() const override;
    QRectF titleRectForBounds(const QRectF &bounds) const override;
    QRectF imageRectForBounds(const QRectF &bounds) const override;
    void drawWithFrame(const QRectF &frame, View *controlView) override;
    void drawInteriorWithFrame(const QRectF &frame, View *controlView) override;
    virtual void drawBezelWithFrame(const QRectF &frame, View *controlView);
    virtual void drawImage(const Image &image, const QRectF &frame, View *controlView);
    virtual void drawTitle(const QString &title, const QRectF &frame, View *controlView);
    // Check boxes and radio buttons without an image of their own draw this box or circle, showing the
    // state (on, off, mixed), the press and whether the button is enabled.
    virtual void drawStateIndicator(const QRectF &frame, View *controlView);
    bool drawsStateIndicator() const;
    static constexpr double StateIndicatorSide = 14.0;

private:
    QSizeF pictureSize() const;

    QString m_title;
    QString m_alternateTitle;
    Image m_alternateImage;
    CellImagePosition m_imagePosition = NoImage;
    ButtonType m_buttonType = MomentaryPushInButton;
    int m_showsStateBy = NoCellMask;
    int m_highlightsBy = PushInCellMask | ChangeGrayCellMask | ChangeBackgroundCellMask;
    BezelStyle m_bezelStyle = RoundedBezelStyle;
    bool m_transparent = false;
    QString m_keyEquivalent;
    unsigned m_keyModifiers = 0;
};

} // namespace platform
