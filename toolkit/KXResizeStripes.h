#pragma once

#include <ImageView.h>

class KXLeftColumn;
class KXRightColumn;

// The drag handle on the boundary of the main window's two columns: dragging it moves the boundary within
// the minimum widths of both columns.
class KXResizeStripes : public platform::ImageView
{
    Q_OBJECT

public:
    static constexpr double LeftColumnViewMinimumWidth = 565.0;
    static constexpr double RightColumnViewMinimumWidth = 141.0;
    static constexpr double RightColumnViewPreviewShownMinimumWidth = 403.0;

    explicit KXResizeStripes(const QRectF &frame = QRectF());

    void setLeftColumnView(KXLeftColumn *view) { m_leftColumnView = view; }
    void setRightColumnView(KXRightColumn *view) { m_rightColumnView = view; }

    double leftColumnViewMinimumWidth() const { return LeftColumnViewMinimumWidth; }
    double rightColumnViewMinimumWidth() const;

    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void resetCursorRects() override;
    void updateFrameOriginWithDeltaX(double dx);

private:
    KXLeftColumn *m_leftColumnView = nullptr; // outlets: the columns outlive the handle's use of them
    KXRightColumn *m_rightColumnView = nullptr;
    double m_mouseDownOriginX = 0.0;
};
