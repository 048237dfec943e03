#pragma once

#include <Image.h>
#include <View.h>
#include <Window.h>

#include <QColor>
#include <QPainterPath>
#include <QPointer>

#include <memory>

// A frameless, translucent speech bubble around one view, with a triangular arrow pointing at a place
// on the screen: the centre of another view, or a point in a window's or the screen's coordinates. The
// bubble opens on a given side of that place, or picks one itself. Its owner orders it in and out
// (usually as a child window, so that it moves with its parent).
class MAAttachedWindow : public platform::Window
{
    Q_OBJECT

public:
    // Where the window sits relative to the place, and so which edge carries the arrow.
    enum Side {
        SideLeft = 0, // arrow in the middle of the right edge
        SideBelow = 1, // arrow in the middle of the top edge
        SideRight = 2, // arrow in the middle of the left edge
        SideAbove = 3, // arrow in the middle of the bottom edge
        SideLeftReachingUp = 4, // right edge, next to the bottom corner
        SideLeftReachingDown = 5, // right edge, next to the top corner
        SideRightReachingUp = 6, // left edge, next to the bottom corner
        SideRightReachingDown = 7, // left edge, next to the top corner
        SideAboveReachingLeft = 8, // bottom edge, next to the right corner
        SideAboveReachingRight = 9, // bottom edge, next to the left corner
        SideBelowReachingLeft = 10, // top edge, next to the right corner
        SideBelowReachingRight = 11, // top edge, next to the left corner
        SideAutomatic = 12, // chosen once, at creation
    };

    // The bubble of a view pointing at the centre of another view of a window. No window without a view.
    static std::unique_ptr<MAAttachedWindow> initWithView(platform::View *view, platform::View *attachedToView,
                                                          platform::Window *inWindow, int side, double distance);
    // The bubble pointing at a point of a window, or of the screen when no window is given.
    static std::unique_ptr<MAAttachedWindow> initWithView(platform::View *view, const QPointF &attachedToPoint,
                                                          platform::Window *inWindow = nullptr,
                                                          int side = SideAutomatic, double distance = 0.0);
    ~MAAttachedWindow() override;

    // Lays the window out around the place as it is now; callers run it before showing the bubble.
    void updateGeometry();

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    // The bubble's fill (the window's own background is the bubble picture).
    QColor windowBackgroundColor() const { return m_fillColor; }
    void setBackgroundColor(const QColor &color) override;
    // Fills the bubble with the image as a pattern; a nil image changes nothing.
    void setBackgroundImage(const platform::Image &image);

    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    double viewMargin() const { return m_viewMargin; }
    void setViewMargin(double margin);
    double arrowBaseWidth() const { return m_arrowBaseWidth; }
    void setArrowBaseWidth(double width);
    double arrowHeight() const { return m_arrowHeight; }
    void setArrowHeight(double height);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // The two flags travel as numbers, 0.0 or 1.0; setters keep the integer part.
    double hasArrow() const { return m_hasArrow ? 1.0 : 0.0; }
    void setHasArrow(double flag);
    double drawsRoundCornerBesideArrow() const { return m_drawsRoundCornerBesideArrow ? 1.0 : 0.0; }
    void setDrawsRoundCornerBesideArrow(double flag);

    int side() const { return m_side; }
    // Where the shown view sits in the window.
    QRectF viewFrame() const { return m_viewFrame; }
    // The bubble's outline in window coordinates (y up), and its picture at the window's size.
    QPainterPath backgroundPath() const;
    QImage backgroundImage() const;

    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return false; }
    // Closing is the attached window's business when there is one.
    void performClose() override;

private:
    MAAttachedWindow(platform::View *view, platform::View *attachedToView, platform::Window *window,
                     const QPointF &point, int side, double distance);
    void setFieldDefaults();
    void setUpViewForm();
    void setUpPointForm();
    void finishSetUp();

    void redisplay();
    void updateBackground();
    QPointF attachmentPoint() const;
    int bestSideForAutomaticPosition() const;
    double arrowInset() const;
    void appendArrow(QPainterPath &path) const;
    double smallerViewSide() const;

    QColor m_borderColor;
    double m_borderWidth = 2.0;
    double m_viewMargin = 2.0;
    double m_arrowBaseWidth = 20.0;
    double m_arrowHeight = 16.0;
    bool m_hasArrow = true;
    double m_cornerRadius = 8.0;
    bool m_drawsRoundCornerBesideArrow = true;
    QColor m_fillColor;
    platform::Image m_fillPattern;
    QPointer<platform::View> m_view;
    // Neither is owned: either may go away while the bubble lives, and the place then falls back to
    // the stored point.
    QPointer<platform::View> m_attachedToView;
    QPointer<platform::Window> m_window;
    QPointF m_point;
    int m_side = SideAutomatic;
    double m_distance = 0.0;
    QRectF m_viewFrame;
    bool m_resizing = false;
};
