#pragma once

#include "KXTextTaggingView.h"
#include "TaggingController.h"

#include <Box.h>
#include <Clock.h>
#include <Image.h>
#include <ObserverToken.h>
#include <Photo.h>
#include <Tag.h>
#include <View.h>

#include <QColor>
#include <QCursor>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class SinglePhotoViewDelegate;
class KXBreadCrumbView;
class KXFilmstrip;
class ObjectManager;

namespace platform {
class Button;
class Menu;
class TextField;
} // namespace platform

// One photo of the library shown large, with its face boxes and the names of their tags. Boxes are drawn,
// moved, resized and deleted here with the mouse and the scroll wheel, and named with the digit keys or by
// typing into the type-to-tag popup. A filmstrip chooses what it shows; in tagger mode the view walks with
// its filmstrip through the faces one at a time.
class KXSinglePhotoView : public platform::View, public TagOperationListener
{
    Q_OBJECT

public:
    static constexpr double KXOutlineWidth = 2.0;
    static constexpr double KXRoundRectRadius = 5.0;
    static constexpr double KXMinimumBoxWidth = 30.0;
    static constexpr double TagAssignBoxSeconds = 1.5;
    enum BoxState { Untagged = 0, Tagged = 1, Selected = 2 };
    // What a mouse-down started; it lasts until the next left mouse-up.
    enum class Gesture { None, Drawing, Moving, Resizing, Deleting };

    explicit KXSinglePhotoView(const QRectF &frame = QRectF());
    ~KXSinglePhotoView() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    // --- Collaborators, given when the window is built
    KXFilmstrip *filmstrip() const;
    void setFilmstrip(KXFilmstrip *filmstrip);
    TaggingController *tagViewDelegate() const { return m_tagViewDelegate; }
    void setTagViewDelegate(TaggingController *controller) { m_tagViewDelegate = controller; }
    SinglePhotoViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(SinglePhotoViewDelegate *delegate) { m_delegate = delegate; }
    KXBreadCrumbView *breadCrumbView() const;
    void setBreadCrumbView(KXBreadCrumbView *bar);
    KXTextTaggingView *textTaggingView() const { return m_textTaggingView; }
    void setTextTaggingView(KXTextTaggingView *popup);
    bool displayingTextTagging() const { return m_displayingTextTagging; }

    // --- The photo
    PhotoPtr photo() const { return m_photo; }
    void setPhoto(const PhotoPtr &photo);
    platform::Image photoImage() const { return m_photoImage; }
    void setPhotoImage(const platform::Image &image) { m_photoImage = image; }
    void setNeedsDisplayForPhoto(const PhotoPtr &photo);
    bool isTagger() const { return m_tagger; }
    void setTagger(bool tagger) { m_tagger = tagger; }
    bool pauseTagger() const { return m_pauseTagger; }
    void setPauseTagger(bool pause) { m_pauseTagger = pause; }

    // --- Geometry
    QRectF photoRect() const;
    static QRectF photoRectForFrame(const QSizeF &frameSize, double aspectRatio, int rotation);
    static QRectF faceRect(const QRectF &unitRect, const QRectF &photoRect);
    static QRectF expandBoxRect(const QRectF &faceRect);
    QString tagNameStringForBox(const BoxPtr &box) const;
    QRectF tagNameStringRectForBox(const BoxPtr &box) const;
    // Whether the point lies on the name drawn under a named box.
    bool isOnTagName(const BoxPtr &box, const QPointF &point) const;
    // Where the delete and resize controls of a box go (their hit areas).
    QRectF deleteButtonRectForBox(const BoxPtr &box) const;
    QRectF resizeButtonRectForBox(const BoxPtr &box) const;
    // The initial square of a box placed with a click.
    QRectF startBoxForPhotoRect(const QRectF &photoRect, const QPointF &point) const;
    // Where the popup opens over the face rectangle f, kept inside the view.
    static QRectF textTaggingFrame(const QSizeF &popupSize, const QRectF &f, const QSizeF &viewSize);

    // --- Boxes under the mouse and selected
    BoxPtr hoveredBox() const;
    QList<BoxPtr> hoverOverBoxStack() const;
    void removeAllItemsInHoverOverBoxStack();
    // The box whose delete and resize controls show: the selected box, else the hovered one.
    BoxPtr controlBox() const;
    QRectF manualBBRect() const { return m_manualBBRect; }
    bool deleteButtonDown() const { return m_deleteButtonDown; }
    Gesture gesture() const { return m_gesture; }
    void selectBox(const BoxPtr &box);
    void deselectAllBoxes();
    QCursor cursorForPoint(const QPointF &point) const;

    // --- Mouse, in view points (the event handlers convert and call these)
    void mouseDownAt(const QPointF &point, unsigned flags);
    void mouseDraggedTo(const QPointF &point);
    void mouseUpAt(const QPointF &point);
    void mouseMovedTo(const QPointF &point);
    void scrollWheelBy(double deltaX, double deltaY);
    void setOptionKey(bool held) { m_optionKey = held; }

    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseMoved(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void scrollWheel(const platform::Event &event) override;
    void flagsChanged(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;

    // --- Keys, tagging and commands
    void keyDown(const platform::Event &event) override;
    void hideTextTagging();
    bool shouldDrawTagAssignBox() const { return m_shouldDrawTagAssignBox; }
    TagPtr tagThatWasJustTagged() const { return m_tagThatWasJustTagged.lock(); }
    void closeTagAssignBox();
    void tagOperationCompleted() override;
    void deletePhoto();
    void copy();
    // "cut:", "paste:", "selectAll:", "selectNone:" and "copy:"; others go to the next responder.
    std::optional<bool> validateMenuItem(const QString &action) const;
    // The context menu for a click at the point (selecting the box under it first); null for none.
    enum class MenuKind { None, Photo, Box, Tag };
    MenuKind menuKindForPoint(const QPointF &point);
    platform::Menu *menuForKind(MenuKind kind) const;
    void setMenus(std::shared_ptr<platform::Menu> photoMenu, std::shared_ptr<platform::Menu> boxMenu,
                  std::shared_ptr<platform::Menu> tagMenu);

    // The missing-original message (visible only while the shown photo's file is missing).
    platform::View *photoNotFoundMessageContainerView() const { return m_photoNotFoundMessageContainerView; }
    platform::Button *locatePhotoButton() const { return m_locatePhotoButton; }
    platform::Button *ignorePhotoButton() const { return m_ignorePhotoButton; }
    QString photoNotFoundTitle() const;

    static QColor outlineColor(BoxState state);
    static QColor haloColor(BoxState state);

signals:
    // A photo was set, the one shown before or another: what shows its rating reads it again.
    void photoSet();

protected:
    void drawRect(const QRectF &dirtyRect) override;
    void resetCursorRects() override;
    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;

private:
    ObjectManager &objectManager() const;
    bool isCurrentView() const;
    bool facesShown() const;
    bool originalPresent() const;
    bool isBeingCaptured() const;
    void updateState();
    void updateBreadCrumbAndMessage();
    void buildMessage();
    void layoutMessage();
    void reloadPhotoImage();
    void orientBreadCrumb();
    // Forgets the boxes that left the photo (an undo, a deletion elsewhere) and shows the photo as it is now.
    void followLibrary();
    void tagWithSlot(qint64 tagId);
    bool handleTypedKey(const platform::Event &event);
    void placeTextTagging();
    // Moves or resizes the box being changed to the rectangle the function places it in (given the photo
    // rectangle and the box's rectangle relative to the photo when the gesture began), redrawing at once.
    void changeBox(const std::function<QRectF(const QRectF &p, const QRectF &r)> &place);

    void startBoxCreation(const QPointF &point);
    void continueBoxCreation(const QPointF &point);
    void endBoxCreation();
    void moveBoxTo(const QPointF &point);
    void resizeBoxTo(const QPointF &point);
    void endBoxChanges(const QPointF &point, const BoxPtr &box);
    void trackDeleteButton(const QPointF &point);
    void endDeleteBox(const QPointF &point);

    void strokeBoxPath(const QPainterPath &path, const QRectF &rect, BoxState state) const;
    void drawBox(const BoxPtr &box, BoxState state, const QRectF &photoRect, bool drawElements) const;
    void drawBoxTagName(const BoxPtr &box) const;
    void drawMissingOriginalVeil(const QRectF &photoRect) const;
    void drawTagAssignBox() const;

    QPointer<KXFilmstrip> m_filmstrip;
    TaggingController *m_tagViewDelegate = nullptr;
    SinglePhotoViewDelegate *m_delegate = nullptr;
    QPointer<KXBreadCrumbView> m_breadCrumbView;
    QPointer<KXTextTaggingView> m_textTaggingView;
    std::shared_ptr<platform::Menu> m_photoMenu, m_boxMenu, m_tagMenu;

    platform::View *m_photoNotFoundMessageContainerView = nullptr;
    platform::TextField *m_photoNotFoundTitleTextField = nullptr;
    platform::TextField *m_photoNotFoundDescriptionTextField = nullptr;
    platform::Button *m_locatePhotoButton = nullptr;
    platform::Button *m_ignorePhotoButton = nullptr;

    PhotoPtr m_photo;
    platform::Image m_photoImage;
    platform::Image m_deleteButtonImage, m_deleteButtonDownImage, m_resizeButtonImage;
    QRectF m_manualBBRect;
    QPointF m_mouseDownLocation;
    QPointF m_mouseLocation;
    QPointF m_lastPoint;
    bool m_displayingTextTagging = false;
    bool m_tagger = false;
    bool m_pauseTagger = false;
    bool m_deleteButtonDown = false;
    QList<BoxPtr> m_hoverOverBoxStack;
    std::weak_ptr<Box> m_currentlyChangingBox;
    std::weak_ptr<Box> m_changedBox;
    QRectF m_changedBoxStartRect;
    QRectF m_changedBoxStartUnitRect; // the box's rectangle before the move or resize, for its undo
    QRectF m_deleteButtonRect;
    bool m_optionKey = false;
    bool m_mouseDown = false;
    bool m_allowDrawRect = true;
    bool m_shouldDrawTagAssignBox = false;
    std::weak_ptr<Tag> m_tagThatWasJustTagged;
    Gesture m_gesture = Gesture::None;
    bool m_dragMode = false;
    bool m_drawnWithBoxesHidden = false; // the box being drawn was started with Face Boxes off
    bool m_minimumReached = false;
    QPointF m_grabOffset;
    bool m_originalPresent = true;
    int m_breadCrumbStateShown = -1;
    platform::ObserverToken m_selectedBoxesToken;
    platform::ObserverToken m_photosToken;
    platform::ObserverToken m_boxesToken;
    platform::ObserverToken m_showFacesToken;
};
