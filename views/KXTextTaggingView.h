#pragma once

#include "FacePictureRequests.h"
#include "KXTextTaggingScrollViewContent.h"

#include <Tag.h>
#include <View.h>

namespace platform {
class Event;
}

#include <optional>

// The type-to-tag popup: the text typed so far, the tags whose names begin with it (most faces first) and
// an entry for a new tag, three rows at a time. It only shows and keeps the list; the view that owns it
// feeds it the keys and tags the chosen entry.
class TaggingController;

class KXTextTaggingView : public platform::View
{
    Q_OBJECT

public:
    // The panel is this wide, or wider up to MaxWidth so that its longest row shows whole.
    static constexpr double Width = 320.0;
    static constexpr double MaxWidth = 560.0;

    // Typed text longer than this is refused: no name is that long.
    static constexpr int MaxTypedLength = 1024;

    // A suggestion: a tag of the library, or a new tag (no tag): the one named as typed, or "New Tag..."
    // (named as typed too, and asked for in the new-tag sheet when the user wants it).
    struct Entry
    {
        TagPtr tag;
        QString newName;
        bool isNewTag() const { return !tag; }
        bool isNamedNewTag() const { return !tag && !newName.isEmpty(); }
    };

    explicit KXTextTaggingView(const QRectF &frame = QRectF(0, 0, Width, 196));

    // Fills the list for the text: the tags whose names begin with it and, when it names no tag, a new tag of
    // that name above "New Tag...". False, with a beep and nothing changed, for an empty or too long text.
    bool setTypingText(const QString &text);
    QString typingText() const { return m_searchVal; }
    void resetVal();
    // Closes the popup that a view shows (`displaying` is the view's flag): emptied and hidden. Answers
    // whether it was shown, so that the view redraws what it covered.
    static bool hidePopupOfView(KXTextTaggingView *popup, bool &displaying);
    void goUp();
    void goDown();
    void setSelection(int selection) { m_alternateTagsContent->setSelection(selection); }
    void setSlot(int slot) { m_alternateTagsContent->setSlot(slot); }
    QString selectedTagName() const { return m_alternateTagsContent->selectedTagName(); }
    // The chosen suggestion itself, so that two tags of one name are told apart.
    std::optional<Entry> selectedEntry() const;
    // Names the selected faces with the chosen suggestion: its own tag, or a new tag of the typed name.
    void tagSelectedBoxesWithChosenEntry(TaggingController *controller) const;

    // A key pressed while the popup shows, for the grid and the single-photo view alike: Delete takes back
    // a letter, Escape closes, Return names the selected faces with the chosen entry, the arrows move the
    // choice, and a printable character without Control or Command is typed when faces are selected.
    enum class KeyResult { NotHandled, Handled, Close };
    KeyResult popupKeyDown(const platform::Event &event, TaggingController *controller, bool boxesSelected);

    KXTextTaggingScrollViewContent *alternateTagsContent() const { return m_alternateTagsContent; }
    QString typingTextCell() const { return m_typingTextCell; }
    QString moreSuggestionsLabel() const { return m_moreSuggestionsLabel; }
    bool downArrowsShown() const { return m_downArrowsShown; }

    // The panel's height for a number of suggestions.
    static double heightForCount(int count);
    // Narrows the panel to the width (when it is wider), no narrower than it is made; its rows shorten to fit.
    void fitWithin(double width);
    // The panel's width for its rows' texts.
    static double widthForNames(const QList<KXTextTaggingScrollViewContent::Name> &names);
    // What the entry of a new tag of that name shows.
    static QString newTagNamedLabel(const QString &name);

protected:
    void drawRect(const QRectF &dirtyRect) override;

private:
    void layoutList();
    // The icon of a suggestion; a face not yet read shows its small stored picture until it arrives.
    QImage iconForEntry(int index);
    void pictureArrived(qint64 boxId, qsizetype index);

    KXTextTaggingScrollViewContent *m_alternateTagsContent;
    QString m_typingTextCell;
    QString m_moreSuggestionsLabel;
    bool m_downArrowsShown = false;
    QString m_searchVal;
    QList<Entry> m_entries;
    FacePictureRequests m_pictures;
};
