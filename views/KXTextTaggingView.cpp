/*
 * Turns typed text into a list of entries, fills the rows from them, sizes the panel and handles
 * the popup's keys. Typing, deleting and the arrows all end in setTypingText, after the selection
 * and slot are set, because it reads them to decide which rows get icons and how many suggestions
 * lie below. Entries here and rows in the list share one index, which leads from a chosen row back
 * to its tag. Pictures that come in later enter through pictureArrived. The text is held twice: as
 * shown, and in the capitalisation the next key builds on.
 */
#include "KXTextTaggingView.h"

#include "TaggingController.h"

#include "TTNewTag.h"
#include "ViewsShellHooks.h"

#include <BitmapContext.h>
#include <KXImageAdditions.h>
#include <NameOrder.h>
#include <ObjectManager.h>
#include <Photo.h>
#include <PlaceTags.h>
#include <platform/ui/Event.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The bands above and below the rows: 46 + 30, plus 40 for each visible row, gives the 116, 156
// and 196 of heightForCount.
constexpr double TextBand = 46.0;
constexpr double BottomBand = 30.0;

// Without an image the bitmap comes back with nothing drawn in it, so a row still gets an icon to
// hold.
QImage iconFor(const platform::Image &image)
{
    const platform::BitmapImageRep bitmap = startBitmapContextWithSize(QSizeF(64, 64));
    if (image)
        drawTagInRect(image, QRectF(0, 0, 64, 64), false, false, false, true);
    return endBitmapContextAndCreateImage(bitmap).toQImage();
}

} // namespace

KXTextTaggingView::KXTextTaggingView(const QRectF &frame)
    : View(frame)
    , m_alternateTagsContent(new KXTextTaggingScrollViewContent())
    , m_pictures([this](qint64 boxId, qsizetype index) { pictureArrived(boxId, index); })
{
    // Keeps its distance to the top of its superview.
    setAutoresizingMask(ViewMinYMargin);
    addSubview(m_alternateTagsContent);
    layoutList();
}

double KXTextTaggingView::heightForCount(int count)
{
    return count <= 1 ? 116.0 : count == 2 ? 156.0 : 196.0;
}

void KXTextTaggingView::layoutList()
{
    const double h = frame().height();
    // The list reaches 10 points into the bottom band. At a height of 196 it spans 20 to 150 from
    // the bottom: three rows of 40 and the 10 by which a row's large icon starts below the row's
    // top.
    m_alternateTagsContent->setFrame(QRectF(0, BottomBand - 10, frame().width(), h - TextBand - BottomBand + 10));
}

double KXTextTaggingView::widthForNames(const QList<KXTextTaggingScrollViewContent::Name> &names)
{
    double widest = 0.0;
    for (const KXTextTaggingScrollViewContent::Name &name : names)
        widest = std::max(widest, KXTextTaggingScrollViewContent::textWidth(name));
    // Rounded up so that the longest row gets at least its own width: a text of 200.3 needs 329.3
    // and gets 330. At the maximum of 560 a row has 431 points for its text.
    const double needed = std::ceil(KXTextTaggingScrollViewContent::TextLeft + widest
                                    + KXTextTaggingScrollViewContent::TextRightMargin);
    return std::clamp(needed, Width, MaxWidth);
}

void KXTextTaggingView::fitWithin(double width)
{
    // A width of 400.7 gives 400, but 250 gives 320, so the panel can stay wider than asked.
    // setTypingText sets the width afresh, so the limit has to be applied again after it.
    const double fitted = std::max(std::floor(width), Width);
    if (frame().width() <= fitted)
        return;
    setFrameSize(QSizeF(fitted, frame().height()));
    layoutList();
    setNeedsDisplay(true);
    m_alternateTagsContent->setNeedsDisplay(true);
}

QString KXTextTaggingView::newTagNamedLabel(const QString &name)
{
    return QCoreApplication::translate("KXTextTaggingView", "New Tag \"%1\"").arg(name);
}

bool KXTextTaggingView::setTypingText(const QString &text)
{
    // Built aside, so that a refused text returns before the popup's own entries and rows are
    // touched.
    QList<Entry> entries;
    bool namesATag = false;
    if (!text.isEmpty() && text.size() <= MaxTypedLength) {
        const PlaceTags &places = PlaceTags::shared();
        // The library answers with the most faces first; tags with as many faces as each other come in the
        // order of their names as the user's language sorts them, not in the order they came in.
        ObjectManager::TagList found = ObjectManager::sharedManager().tagsWhoseNameStartWith(text);
        const platform::NameOrder byName;
        std::stable_sort(found.begin(), found.end(), [&byName](const TagPtr &a, const TagPtr &b) {
            if (a->boxCount() != b->boxCount())
                return a->boxCount() > b->boxCount();
            return byName(a->name(), b->name());
        });
        for (const TagPtr &tag : found) {
            // The popup names people: the places the program named from photos' positions stay out of it.
            if (places.isPlaceTag(tag->objectId()))
                continue;
            entries.append({tag, {}});
            // Place tags were skipped above, so a place of the same name does not keep a new tag
            // of that name from being offered.
            namesATag = namesATag || tag->name().compare(text, Qt::CaseInsensitive) == 0;
        }
        // What the user typed is the name of someone new unless a tag is called so: every letter is taken.
        if (!namesATag)
            entries.append({nullptr, text});
        // When a tag already has the name, the general new-tag entry comes only while the text is
        // a beginning of "NEW TAG...", as "ne" is.
        if (!namesATag || QStringLiteral("NEW TAG...").startsWith(text.toUpper()))
            entries.append({nullptr, {}});
    }
    // An accepted text yields at least one entry, either the tag it names or the two new-tag
    // entries, so the list is empty only for a refused text.
    if (entries.isEmpty()) {
        ViewsShellHooks::beepIfEnabled();
        return false;
    }
    m_typingTextCell = text;
    m_entries = entries;
    KXTextTaggingScrollViewContent *list = m_alternateTagsContent;
    list->clearNames();
    const int n = int(entries.size());
    // The typed text takes the capitalisation of the first tag listed; with none, it stays as typed.
    const bool tagsListed = !entries.first().isNewTag();
    // goUp and goDown pass m_searchVal itself as the text, so from here on only the length of the
    // text may be used. Typing "an" with "Anna" listed first turns this into "An", and a following
    // "n" is then looked up as "Ann".
    m_searchVal = text;
    // Only the three visible rows show their icons; the list is filled again whenever the rows move.
    const int firstShown = std::max(0, list->selection() - list->slot());
    for (int i = 0; i < n; ++i) {
        const Entry &entry = entries.at(i);
        if (entry.isNamedNewTag()) {
            list->addString({QString(), newTagNamedLabel(entry.newName)});
        } else {
            const QString name = entry.isNewTag() ? TTNewTag::name() : entry.tag->name();
            if (i == 0 && (tagsListed || entries.size() == 1))
                m_searchVal = name.left(text.size());
            // For "an", the name "Anna" is split into "An" and "na".
            list->addString({name.left(text.size()), name.mid(text.size())});
        }
        const bool shown = i >= firstShown && i < firstShown + 3;
        // Rows out of sight get an empty image rather than none, so that images and names keep the
        // same indexes.
        list->addImage(shown ? iconForEntry(i) : QImage());
    }
    // As wide as the longest row needs (the rows shorten what is wider than the widest panel).
    setFrameSize(QSizeF(widthForNames(list->tagNames()), heightForCount(n)));
    layoutList();
    // With 8 entries, selection 4 and slot 2, rows 2 to 4 show and 8 - 2 - 3 = 3 lie below. Two
    // entries give -1, and no arrows.
    const int below = n - (list->selection() - list->slot()) - 3;
    m_downArrowsShown = below > 0;
    m_moreSuggestionsLabel = below > 0 ? QCoreApplication::translate("KXTextTaggingView", "%i MORE SUGGESTIONS")
                                             .replace(QStringLiteral("%i"), QString::number(below))
                                       : QString();
    setNeedsDisplay(true);
    list->setNeedsDisplay(true);
    return true;
}

// The function passed along supplies the small stored picture; when the face itself has been read,
// pictureArrived runs this again for the same row.
QImage KXTextTaggingView::iconForEntry(int index)
{
    const Entry &entry = m_entries.at(index);
    if (entry.isNewTag())
        return iconFor(TTNewTag::image());
    return iconFor(m_pictures.pictureForTag(entry.tag, index, [](const BoxPtr &box) -> platform::Image {
        return Photo::redrawnFastThumbnail(
            ObjectManager::sharedManager().fastBoxGridThumbnailBitmapImageRepForBox(box));
    }));
}

void KXTextTaggingView::pictureArrived(qint64 boxId, qsizetype index)
{
    KXTextTaggingScrollViewContent *list = m_alternateTagsContent;
    // The list may have changed meanwhile: only a shown row that still holds that face takes it.
    if (index < list->firstVisible() || index >= list->firstVisible() + 3 || index >= m_entries.size()
        || index >= list->tagCount())
        return;
    // A new-tag row has no tag and so no box, and is left alone. Comparing box ids catches a row
    // that went to another tag while the picture was being read.
    const TagPtr &tag = m_entries.at(index).tag;
    const BoxPtr box = tag ? tag->pictureBox() : nullptr;
    if (!box || qint64(box->boxId()) != boxId)
        return;
    list->setImage(int(index), iconForEntry(int(index)));
    list->setNeedsDisplay(true);
}

void KXTextTaggingView::resetVal()
{
    // The entries and rows stay until the next setTypingText; only the texts and the position are
    // reset.
    m_searchVal.clear();
    m_typingTextCell.clear();
    m_alternateTagsContent->setSelection(0);
    m_alternateTagsContent->setSlot(0);
}

bool KXTextTaggingView::hidePopupOfView(KXTextTaggingView *popup, bool &displaying)
{
    if (!displaying)
        return false;
    if (popup) {
        popup->resetVal();
        popup->setHidden(true);
    }
    // The flag is cleared even when there is no popup object, so a second call answers false.
    displaying = false;
    return true;
}

KXTextTaggingView::KeyResult KXTextTaggingView::popupKeyDown(const platform::Event &event,
                                                             TaggingController *controller, bool boxesSelected)
{
    using namespace platform::keycode;
    switch (event.keyCode()) {
    case Delete:
    case ForwardDelete:
        // Taking back the last letter would leave an empty text, which setTypingText refuses with
        // a beep, so the popup closes instead.
        if (m_searchVal.size() <= 1)
            return KeyResult::Close;
        // The position goes back to the top before the refill, which gives icons only to the rows
        // visible at that moment.
        setSelection(0);
        setSlot(0);
        setTypingText(m_searchVal.left(m_searchVal.size() - 1));
        return KeyResult::Handled;
    case Escape:
        return KeyResult::Close;
    case Return:
    case KeypadEnter:
        // This has to come before the popup is closed: resetVal empties the typed text that names
        // a new tag.
        tagSelectedBoxesWithChosenEntry(controller);
        return KeyResult::Close;
    case UpArrow:
        goUp();
        return KeyResult::Handled;
    case DownArrow:
        goDown();
        return KeyResult::Handled;
    default:
        break;
    }
    const QString characters = event.characters();
    // Shift and Option do not stop a character from being typed; Tab and other unprintable ones
    // are left to the caller.
    if (!boxesSelected || characters.isEmpty() || !characters.at(0).isPrint()
        || (event.modifierFlags() & (platform::CommandKeyMask | platform::ControlKeyMask)))
        return KeyResult::NotHandled;
    setSelection(0);
    setSlot(0);
    // At MaxTypedLength one more letter is refused and the text stays, yet the key still counts as
    // handled.
    setTypingText(m_searchVal + characters.left(1));
    return KeyResult::Handled;
}

void KXTextTaggingView::goUp()
{
    // Slot and selection check their own limits. With selection 3 in slot 0 the slot stays and the
    // selection becomes 2, so the list scrolls up by a row; at the very first entry neither
    // changes.
    m_alternateTagsContent->setSlot(m_alternateTagsContent->slot() - 1);
    m_alternateTagsContent->setSelection(m_alternateTagsContent->selection() - 1);
    m_alternateTagsContent->setNeedsDisplay(true);
    setTypingText(m_searchVal);
}

void KXTextTaggingView::goDown()
{
    // With five entries, selection and slot go 0/0, 1/1, 2/2, then 3/2 and 4/2: the highlight
    // stops at the third row and the names move under it.
    m_alternateTagsContent->setSlot(m_alternateTagsContent->slot() + 1);
    m_alternateTagsContent->setSelection(m_alternateTagsContent->selection() + 1);
    m_alternateTagsContent->setNeedsDisplay(true);
    // The same text is set again because other rows may now be visible, which changes the icons
    // needed and the count below.
    setTypingText(m_searchVal);
}

std::optional<KXTextTaggingView::Entry> KXTextTaggingView::selectedEntry() const
{
    const int selection = m_alternateTagsContent->selection();
    if (selection < 0 || selection >= m_entries.size())
        return std::nullopt;
    return m_entries.at(selection);
}

void KXTextTaggingView::drawRect(const QRectF &)
{
    const double w = frame().width(), h = frame().height();
    // The pieces keep their rounded ends at any width.
    auto piece = [](const char *name, const QRectF &rect) {
        KXTextTaggingScrollViewContent::drawStretched(platform::Image::imageNamed(QString::fromLatin1(name)), rect,
                                                      16.0);
    };
    piece("quicksilver_top", QRectF(14, h - 46, w - 20, 46));
    piece("quicksilver_bottom", QRectF(14, 0, w - 20, 36));
    // The middle fills what the other two leave: at a height of 196 it runs from 36 to 150, where
    // the top piece begins.
    piece("quicksilver_midrepeat", QRectF(14, 36, w - 20, h - 82));

    // The typed text, the count of suggestions below the visible rows and the arrows (unflipped view: the
    // painter's rows run top-down, so place by the Qt rectangle).
    QPainter &p = *currentPainter();
    // From here to restore, y grows downward; the pieces above were placed with y growing upward.
    p.save();
    p.resetTransform();
    const QRectF qt(0, 0, w, h);
    QFont font(QStringLiteral("Helvetica Neue Bold"));
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(30, 8, w - 50, TextBand - 12), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(m_typingTextCell, Qt::ElideMiddle, w - 50));
    if (m_downArrowsShown) {
        QFont small(QStringLiteral("Helvetica Neue"));
        small.setPixelSize(10);
        p.setFont(small);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(0, qt.height() - BottomBand + 4, w, BottomBand - 10), Qt::AlignCenter,
                   m_moreSuggestionsLabel);
        p.setBrush(QColor(255, 255, 255, 200));
        p.setPen(Qt::NoPen);
        // The triangles point down, with their tips at h - 13. One starts 40 from the left edge
        // and the other ends 40 from the right.
        for (double x : {40.0, w - 50})
            p.drawPolygon(QPolygonF({QPointF(x, h - 20), QPointF(x + 10, h - 20), QPointF(x + 5, h - 13)}));
    }
    p.restore();
}

void KXTextTaggingView::tagSelectedBoxesWithChosenEntry(TaggingController *controller) const
{
    const auto entry = selectedEntry();
    if (!controller || !entry)
        return;
    // The named entry is tested first, because isNewTag is true for both kinds of new tag.
    if (entry->isNamedNewTag()) {
        controller->processSelectedBoxesForNewTagNamed(entry->newName);
    } else if (entry->isNewTag()) {
        // The new person is named with what was typed; the user may change it in the sheet that asks for it.
        controller->processSelectedBoxesForNewTagNamed(m_typingTextCell);
    } else {
        controller->processSelectedBoxesForTag(entry->tag);
    }
}
