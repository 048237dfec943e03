#pragma once

#include "AttributedString.h"
#include "View.h"

// The one-line message of an alert bar: an attributed string drawn from the view's top-left corner.
class KXAlertBarTextField : public platform::View
{
    Q_OBJECT

public:
    explicit KXAlertBarTextField(const QRectF &frame = QRectF());

    QString stringValue() const { return m_value.string(); }
    const platform::AttributedString &attributedStringValue() const { return m_value; }
    void setAttributedStringValue(const platform::AttributedString &value);

    // Fits the width and height to the text, keeping the origin.
    void sizeToFit();

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::AttributedString m_value;
};
