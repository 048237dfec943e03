#pragma once

#include <Image.h>
#include <View.h>

#include <QColor>

// A view that paints a background of three image pieces (a left cap, a middle tiled from the lower-left
// corner and a right cap) or of the middle alone, optionally covered by a plain colour, and that can let
// clicks fall through to whatever lies beneath it.
class KXBackgroundView : public platform::View
{
    Q_OBJECT

public:
    explicit KXBackgroundView(const QRectF &frame = QRectF());

    // The setters keep the new value and ask for no redraw.
    platform::Image leftImage() const { return m_leftImage; }
    void setLeftImage(const platform::Image &image) { m_leftImage = image; }
    platform::Image backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const platform::Image &image) { m_backgroundImage = image; }
    platform::Image rightImage() const { return m_rightImage; }
    void setRightImage(const platform::Image &image) { m_rightImage = image; }
    // An invalid colour is no colour.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }

    bool ignoreClicks() const { return m_ignoreClicks; }
    void setIgnoreClicks(bool ignore) { m_ignoreClicks = ignore; }
    View *hitTest(const QPointF &point) override;

protected:
    // Paints the whole bounds whatever part is asked for.
    void drawRect(const QRectF &dirtyRect) override;

private:
    void drawImages() const;

    platform::Image m_leftImage;
    platform::Image m_backgroundImage;
    platform::Image m_rightImage;
    QColor m_backgroundColor;
    bool m_ignoreClicks = false;
};
