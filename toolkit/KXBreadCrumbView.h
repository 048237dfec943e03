#pragma once

#include <View.h>

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>

// The strip above the main window's content that says where the user is, offers a back crumb, and carries
// the buttons that fit the current view.
//
// States: 0 photo grid, 1 single photo, 2 face grid, 3 single photo in the tagger, 4 trash, 5 and 6 as 1 and
// 3 with the picture file missing; while a search is active the bar turns 0, 1 and 5 into 7, 8 and 9.
class KXBreadCrumbView : public platform::View
{
    Q_OBJECT

public:
    static constexpr double BackCrumbWidth = 150.0;

    // The controls the bar shows (owned by the view hierarchy, not by the bar).
    struct Controls
    {
        platform::View *playSlideShowButton = nullptr;
        platform::View *fullScreenButton = nullptr;
        platform::View *showFacesButton = nullptr;
        platform::View *separator = nullptr;
        platform::View *ratingView = nullptr;
        platform::View *rotateButton = nullptr;
        platform::View *trashButton = nullptr;
        platform::View *taggingProgressBar = nullptr;
        platform::View *leftButton = nullptr;
        platform::View *rightButton = nullptr;
        platform::View *emptyTrashButton = nullptr;
        platform::View *editButton = nullptr;
    };

    explicit KXBreadCrumbView(const QRectF &frame = QRectF());

    void setControls(const Controls &controls);
    const Controls &controls() const { return m_controls; }
    // Hides every control and moves the bar out of sight until the shell places it.
    void awakeFromNib();

    int currentState() const { return m_currentState; }
    void setCurrentState(int state);
    // The search text or the visual-search tray's tags changed: the state becomes or stops being a search one.
    void searchStringChanged();
    void orientButtons();
    bool showButtons() const { return m_showButtons; }
    platform::View *firstControl() const { return m_firstControl; }
    QList<platform::View *> controlsForState(int state) const { return m_stateActions.value(state); }

    static bool hasBackCrumb(int state);
    static QString crumbText(int state);
    bool hoveredOverBackButton() const { return m_hovered; }

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void resetCursorRects() override;
    void trashClicked();
    void leftClicked();
    void rightClicked();

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    QList<platform::View *> allControls() const;
    bool insideBackCrumb(const platform::Event &event) const;
    void drawBreadCrumbPath();

    int m_currentState = -1;
    Controls m_controls;
    QMap<int, QList<platform::View *>> m_stateActions;
    QImage m_leftImage, m_middleImage, m_rightImage;
    int m_trackingRect = 0;
    bool m_hovered = false;
    QPointer<platform::View> m_firstControl;
    bool m_showButtons = false;
    bool m_startedInsideBackButton = false;
};
