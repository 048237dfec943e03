#pragma once

#include <View.h>

#include <QColor>
#include <QString>

// Stands in the main window for a view that is not built yet: a dark area that names what will be there.
class PlaceholderView : public platform::View
{
    Q_OBJECT

public:
    PlaceholderView(const QRectF &frame, const QString &caption, const QColor &fill = QColor(51, 51, 51));
    QString caption() const { return m_caption; }
    bool isFlipped() const override { return true; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QString m_caption;
    QColor m_fill;
};
