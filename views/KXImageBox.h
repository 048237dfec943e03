#pragma once

#include <View.h>

#include <QImage>

// A box that shows one picture stretched over its whole bounds (the aspect ratio is not kept), with no
// border, title or background of its own; without a picture it draws nothing.
class KXImageBox : public platform::View
{
    Q_OBJECT

public:
    using View::View;

    QImage image() const { return m_image; }
    // Does not redraw by itself.
    void setImage(const QImage &image) { m_image = image; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QImage m_image;
};
