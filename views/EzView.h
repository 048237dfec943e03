#pragma once

#include "KXPhotoView.h"

#include "TagTraySource.h"

#include <QPointer>
#include <QStringList>

namespace platform {
class Font;
}

// A tag tray: one strip of small tag icons that the user fills by dropping tags from the tag grid. The
// visual-search tray's people narrow the photo grid; the share tray's receive shared photos. Tags leave a
// tray by Delete, by being dragged out and let go away from it, or by going to the trash; the library is
// never touched.
class EzView : public KXPhotoView
{
    Q_OBJECT

public:
    static constexpr double KXTagVSSize = 40.0;
    static constexpr double Spacing = 8.0;
    static constexpr double DragOutMargin = 20.0;
    // Room between the empty tray's text and the ends of its pill, and the least of it in a narrow tray.
    static constexpr double EmptyTextPadding = 20.0;
    static constexpr double EmptyTextMinimumPadding = 10.0;

    explicit EzView(const QRectF &frame = QRectF());

    // The tray's list; the tray follows its changes.
    TagTraySource *tagDelegate() const { return m_tags; }
    void setTagDelegate(TagTraySource *tags);
    QString emptyTagString() const { return m_emptyTagString; }
    void setEmptyTagString(const QString &text);
    // The empty tray's text as it is drawn in a tray of that size: whole words on as many lines as it needs,
    // each at most the width the tray leaves it; a word wider than that, or a last line that has no room left
    // below it, ends in an ellipsis.
    static QStringList emptyTextLines(const QString &text, const platform::Font &font, const QSizeF &traySize);
    // The font of that text.
    static platform::Font emptyTextFont();
    // Clicks go through the tray (while the visual-search panel is shown over it).
    void setIgnoresClicks(bool ignore);

    QRectF photoRectForIndex(qsizetype index) const override;
    void mouseDownAt(const QPointF &point, unsigned modifierFlags, int clickCount) override;
    void mouseDraggedTo(const QPointF &point) override;
    void mouseUpAt(const QPointF &point, unsigned modifierFlags) override;
    void deleteBackward() override;
    // Where a drag of tags out of the tray was let go, in the tray's superview coordinates: far enough away,
    // the selected tags leave the tray.
    void dragOutEndedAt(const QPointF &pointInSuperview);
    bool isDraggingOut() const { return m_draggingOut; }

protected:
    void drawRect(const QRectF &dirtyRect) override;
    GridGeometry::Layout computeLayout() const override;
    void applyLayout(const GridGeometry::Layout &layout) override;
    platform::Image itemImage(const Item &item) const override;
    bool isCurrentView() const override { return false; }

private:
    void tagsChanged();
    void showPoof(const QPointF &pointInSuperview);

    QPointer<TagTraySource> m_tags;
    QMetaObject::Connection m_tagsConnection;
    QString m_emptyTagString;
    bool m_draggingOut = false;
};
