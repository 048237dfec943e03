#pragma once

#include "FacePictureRequests.h"
#include "KXPhotoView.h"
#include "TagLabelCache.h"

#include <Clock.h>
#include <Font.h>
#include <Menu.h>
#include <ObserverToken.h>
#include <Tag.h>

#include <QLineEdit>
#include <QPointer>

#include <optional>

struct TagContactFields;
class TagNameField;

// The tag grid: the library's people and places as icons with their names under them. While faces are
// picked up in another view it is where they get their names: the tag or the gap under the mouse lights
// up and a click hands them to the tagging controller (a click on an empty place makes a new tag), and with
// faces picked up and no tag yet the first slot shows marching ants. Tags are dragged out onto other tags,
// between tags and into the trays; a click under an icon names the tag in place, completing the name from
// the user's contacts; the selected tags fly into the visual-search tray.
class TagView : public KXPhotoView
{
    Q_OBJECT

public:
    static constexpr double AntInterval = 0.05;
    static constexpr int AntPhases = 11;
    static constexpr double GapStrip = 6.0;
    static constexpr double HandOffSeconds = 0.7;

    struct TagSize
    {
        double photoSize;
        double textSize;
    };
    // The sizes of a "KXCurrentTagSize" value ("Small", "Medium", "Large"); nothing for any other value.
    static std::optional<TagSize> tagSizeForSetting(const QString &value);
    // The layout of n tags in a view of the given width (columns, rows, cell size and the view's height) and
    // the left margin that centres the columns.
    static GridGeometry::Layout tagLayout(double width, qsizetype count, double photoSize, double spacing,
                                          bool showNames, double clipHeight, int *extraSpace);
    // The text under a tag: a person with two or more words shows the first word and the last word's
    // initial ("Anna V."), anything else shows the whole name.
    static QString labelForTag(const Tag &tag);
    // A click on the icon of cell `index`: the Command key toggles it, the Shift key adds the range from the
    // last selected cell, a plain click selects it alone unless it is selected already. Answers ascending cells.
    static IndexSet selectionForClick(IndexSet selection, qsizetype index, unsigned modifierFlags);
    // The selected look of a tag cell: the ring between the cell inset by `inset` and the icon, filled with the
    // selection gradient and edged in half-transparent white.
    static void drawSelectionRing(const QRectF &cell, double inset, const QRectF &icon);

    explicit TagView(const QRectF &frame = QRectF());
    ~TagView() override;

    bool isOpaque() const override { return false; }
    bool picturesOnTheirWay() const override { return m_pictures.waiting(); }
    bool showNames() const { return m_showNames; }
    double textSize() const { return m_textSize; }
    QRectF photoRectForIndex(qsizetype index) const override;
    QRectF nameRectForIndex(qsizetype index) const;
    TagPtr tagAtIndex(qsizetype index) const;
    // Takes the size and names settings again and lays out.
    void applyTagSettings();

    // --- Hover: -1 none, 0..n-1 a tag, -2-g the gap before cell g.
    int hoveredIndex() const { return m_hoveredIndex; }
    void setHoveredIndex(int index) { m_hoveredIndex = index; }
    void setAllowInBetweenDrops(bool allow) { m_allowInBetweenDrops = allow; }
    bool allowInBetweenDrops() const { return m_allowInBetweenDrops; }
    // The hover for a point; it reacts only while faces are picked up or a drag passes over the grid.
    void updateHover(const QPointF &point, bool fromDrag);
    // The hover value a point names, whatever is picked up.
    int hoverValueForPoint(const QPointF &point) const;
    bool facesSelected() const;

    // --- Mouse and keys (view coordinates)
    void mouseDownAt(const QPointF &point, unsigned modifierFlags, int clickCount) override;
    void mouseDraggedTo(const QPointF &point) override;
    void mouseUpAt(const QPointF &point, unsigned modifierFlags) override;
    void mouseMoved(const platform::Event &event) override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    // One tracking rectangle over the whole grid, renewed when the grid changes size.
    void resetTrackingRect();
    void keyDown(const platform::Event &event) override;
    // The context menu, after the click has selected the tag under it.
    void rightMouseDown(const platform::Event &event) override;
    void deleteBackward() override;
    void selectNone() override;
    void resetCursorRects() override;
    // The cursor that carries the picked-up faces, with their count; nothing when none are picked up.
    std::optional<QCursor> cursorForDropTagging() const;

    // --- Marching ants
    bool antsRunning() const { return m_antTimer != 0; }
    int antPhase() const { return m_antPhase; }
    void handleAntAnimationTimer();

    // --- Naming in place
    int editInPlaceIndex() const { return m_editInPlaceIndex; }
    TagNameField *editInPlaceTextField() const { return m_field; }
    bool autoCompleting() const { return m_autoCompleting; }
    bool shouldShowAutocompletes() const { return m_shouldShowAutocompletes; }
    void startEditInPlace(qsizetype index);
    // Ends the naming and stores the typed name.
    void editInPlaceFinished();
    // Ends the naming while names are not shown.
    void hideEditInPlace();
    // Fills the tag's contact data for its new name (from the address book, another tag of that name, or
    // afresh) when the name changes.
    static void saveTagData(Tag &tag, const QString &newName);
    void controlTextDidChange();
    // The field's editing commands ("deleteBackward:", "deleteForward:", "insertTab:"); true when handled.
    bool doCommandBySelector(const QString &command);

    // --- Hand-off to the visual-search tray
    using VisualSearchTray = std::function<class EzView *()>;
    void setVisualSearchTray(VisualSearchTray tray) { m_visualSearchTray = std::move(tray); }
    void addToVisualSearch();
    bool handOffRunning() const { return m_handOff != nullptr; }

protected:
    void drawRect(const QRectF &dirtyRect) override;
    GridGeometry::Layout computeLayout() const override;
    void applyLayout(const GridGeometry::Layout &layout) override;
    platform::Image itemImage(const Item &item) const override;
    bool isCurrentView() const override { return false; }

private:
    void drawEmptySlots(const QRectF &dirtyRect);
    void drawTagAtIndex(qsizetype index);
    void drawGapMarkers();
    void drawName(qsizetype index, bool selected, bool hovered);
    platform::Image iconForTag(const TagPtr &tag, qsizetype index);
    void selectedBoxesDidChange();
    void redrawHover(int value);
    // One undo step that gives the tag back its name and contact details.
    static void registerRenameUndo(QPointer<TagView> grid, const TagPtr &tag, const TagContactFields &restored);
    void startDrag(qsizetype index);
    void finishHandOff(const QList<TagPtr> &tags, QObject *animation);

    double m_textSize = 10.0;
    bool m_showNames = false;
    int m_trackingRect = 0;
    int m_hoveredIndex = -1;
    int m_editInPlaceIndex = -1;
    std::weak_ptr<Tag> m_editedTag;
    QPointer<TagNameField> m_field;
    bool m_autoCompleting = false;
    bool m_shouldShowAutocompletes = true;
    int m_antPhase = 0;
    platform::Clock::TimerId m_antTimer = 0;
    bool m_allowInBetweenDrops = true;
    QImage m_shadowImage;
    std::optional<platform::Font> m_nameFont;
    std::optional<platform::Font> m_hoveredNameFont;
    TagLabelCache m_labels;
    FacePictureRequests m_pictures;
    QPointer<QObject> m_handOff;
    VisualSearchTray m_visualSearchTray;
    platform::ObserverToken m_selectedBoxesObservation;
    platform::ObserverToken m_sizeObservation;
    platform::ObserverToken m_namesObservation;
    std::shared_ptr<platform::Menu> m_contextMenu;
};

// The in-place name field: a line edit that hands its editing keys to the tag grid first.
class TagNameField : public QLineEdit
{
    Q_OBJECT

public:
    explicit TagNameField(TagView *grid);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TagView *m_grid;
};
