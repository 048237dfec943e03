#pragma once

#include "AttributedString.h"
#include "View.h"

// The one-line message of an alert bar: an attributed string drawn from the view's top-left corner. A text wider
// than the maximum width is cut at its end with "…".
class KXAlertBarTextField : public platform::View
{
    Q_OBJECT

public:
    explicit KXAlertBarTextField(const QRectF &frame = QRectF());

    QString stringValue() const { return m_value.string(); }
    const platform::AttributedString &attributedStringValue() const { return m_value; }
    void setAttributedStringValue(const platform::AttributedString &value);

    // Fits the width and height to the text, keeping the origin; no wider than the maximum width.
    void sizeToFit();
    // The widest the field may be; 0 (the default) sets no limit.
    void setMaximumWidth(qreal width) { m_maximumWidth = width; }

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::AttributedString m_value;
    qreal m_maximumWidth = 0;
};
