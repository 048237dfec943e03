#pragma once

#include <View.h>

#include <QPointer>

class KXResizeStripes;

// The main window's right column: never narrower than the handle's right minimum.
class KXRightColumn : public platform::View
{
    Q_OBJECT

public:
    explicit KXRightColumn(const QRectF &frame = QRectF());

    void setResizeStripes(KXResizeStripes *stripes) { m_stripes = stripes; }
    void setFrame(const QRectF &frame) override;

private:
    QPointer<KXResizeStripes> m_stripes;
};
