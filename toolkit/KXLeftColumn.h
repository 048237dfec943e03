#pragma once

#include <View.h>

#include <QPointer>
#include <QString>

class KXResizeStripes;
class KXRightColumn;

// The main window's left column. Setting its frame lays out the right column, the handle between the two
// and the two bottom button strips, and (once the window is loaded) remembers the width in the user's
// settings. The views it lays out take no autoresizing of their own: a window resize reaches them through
// the column.
class KXLeftColumn : public platform::View
{
    Q_OBJECT

public:
    inline static const QString SavedWidthKey = QStringLiteral("KXSavedLeftColumnWidth");
    static constexpr double GridBottomStripInset = 193.0;

    // The views the column arranges.
    struct Outlets
    {
        KXResizeStripes *resizeStripes = nullptr;
        KXRightColumn *rightColumn = nullptr;
        platform::View *bottomButtonView = nullptr;
        platform::View *bottomRightButtonView = nullptr;
        platform::View *previewButton = nullptr;
        platform::View *autosharingPhotosView = nullptr;
        platform::View *autosharingTextField = nullptr;
    };

    explicit KXLeftColumn(const QRectF &frame = QRectF());

    // A width for the column in a window whose content is `contentWidth` wide: at most what leaves the right
    // column its minimum, never below the column's own minimum (which wins in a window too narrow for both).
    static double widthWithinWindow(double width, double contentWidth, double rightMinimum);

    void setOutlets(const Outlets &outlets) { m_outlets = outlets; }
    // Restores the saved width, held within the window (it may have been saved in a wider one); from now on
    // every new frame is saved.
    void awakeFromNib();
    void setFrame(const QRectF &frame) override;

private:
    Outlets m_outlets;
    bool m_awakeFromNibCalled = false;
};
