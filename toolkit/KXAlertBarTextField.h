#pragma once

#include "AttributedString.h"
#include "View.h"

// The one-line message of an alert bar: an attributed string drawn from the view's top-left corner. A text wider
// than the maximum width gives up its middle for "…", keeping its beginning and its end, and shows whole as the
// field's tool tip.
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
    // What the field shows at its width, and whether that is shorter than its text.
    platform::AttributedString shownValue() const;
    bool isShortened() const;

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::AttributedString m_value;
    qreal m_maximumWidth = 0;
};
