/*
 * Keeps a field's value as a list of objects and converts it to and from text. For editing, the
 * objects become one string joined by the separator; when the edited text is taken back, it is cut
 * at the same character set and each piece is matched to an old object or handed to the delegate.
 * While typing, the last piece alone is looked up for completions. Outside editing, a private cell
 * paints each object's display string as a label.
 */
#include "TokenField.h"

#include "GraphicsContext.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

constexpr qreal kTokenPadding = 6.0;
constexpr qreal kTokenSpacing = 4.0;

// Draws the field's tokens as rounded labels, or the placeholder while there are none.
class TokenFieldCell : public TextFieldCell
{
public:
    QString displayString() const override
    {
        // Without tokens the result is empty, which makes the base cell choose the placeholder.
        const auto *field = qobject_cast<const TokenField *>(controlView());
        return field ? field->displayStrings().join(QStringLiteral(", ")) : QString();
    }

    void drawInteriorWithFrame(const QRectF &frame, View *controlView) override
    {
        const auto *field = qobject_cast<const TokenField *>(controlView);
        GraphicsContext *context = GraphicsContext::currentContext();
        // The base cell covers the cases without labels: it draws the placeholder for an empty
        // list and nothing while the field editor is shown.
        if (!field || !context || field->isBeingEdited() || field->representedObjects().isEmpty()) {
            TextFieldCell::drawInteriorWithFrame(frame, controlView);
            return;
        }
        const QRectF area = titleRectForBounds(frame);
        const qreal height = std::min(area.height(), font().lineHeight() + 2);
        qreal x = area.x();
        for (const QString &text : field->displayStrings()) {
            const qreal width = font().sizeOfString(text).width() + 2 * kTokenPadding;
            // Labels that would begin past the right edge are left out, and the last one that fits
            // in part is narrowed. With the edge at 100, x at 80 and a width of 40, the label is
            // 20 wide; x then moves on by the full width to 124, which ends the loop.
            if (x >= area.right())
                break;
            const QRectF pill(x, area.center().y() - height / 2, std::min(width, area.right() - x), height);
            QPainterPath path;
            path.addRoundedRect(pill, height / 2, height / 2);
            QPainter &painter = context->painter();
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(path, QColor(222, 231, 248));
            painter.strokePath(path, QPen(QColor(164, 189, 236), 1.0));
            painter.restore();
            drawCellText(text, font(), textColor(), TextAlignment::Center, pill);
            x += width + kTokenSpacing;
        }
    }
};

bool isTokenBreak(QChar c, const QString &set)
{
    // Line breaks separate tokens whatever the set holds.
    return set.contains(c) || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Where the last token of the text begins.
qsizetype lastTokenStart(const QString &text, const QString &set)
{
    // Walks back to just after the nearest break, so white space before the token is still
    // included: "ann, bo" with "," gives 4, the index of the space. Text that ends in a break
    // gives its own length, an empty last token.
    qsizetype start = text.size();
    while (start > 0 && !isTokenBreak(text.at(start - 1), set))
        --start;
    return start;
}

} // namespace

TokenField::TokenField(const QRectF &frame)
    : TextField(frame, std::make_unique<TokenFieldCell>())
{
    setObjectValue(QVariantList());
}

void TokenField::setTokenizingCharacterSet(const QString &characters)
{
    // Keeps the set from ever being empty, which separator() relies on for its first character.
    m_tokenizing = characters.isEmpty() ? defaultTokenizingCharacterSet : characters;
}

QStringList TokenField::tokenize(const QString &text, const QString &characterSet)
{
    const QString set = characterSet.isEmpty() ? defaultTokenizingCharacterSet : characterSet;
    QStringList tokens;
    QString current;
    // Ends the current token: "a, ,b " with "," yields "a" and "b", since the blank middle piece
    // trims to nothing.
    auto flush = [&] {
        const QString token = current.trimmed();
        if (!token.isEmpty())
            tokens.append(token);
        current.clear();
    };
    for (const QChar c : text) {
        if (isTokenBreak(c, set))
            flush();
        else
            current.append(c);
    }
    // The last token has no break after it, so it is still waiting in current.
    flush();
    return tokens;
}

QString TokenField::separator() const
{
    // The first character of the set makes the joined text split again in tokenize(), and the
    // added space is trimmed away there. A set of ";," joins with "; ".
    return m_tokenizing.left(1) + QLatin1Char(' ');
}

QStringList TokenField::displayStrings() const
{
    QStringList strings;
    TokenFieldDelegate *d = tokenDelegate();
    for (const QVariant &object : representedObjects()) {
        // The delegate's methods take a non-const field, hence the cast in this const method.
        auto *self = const_cast<TokenField *>(this);
        strings.append(d ? d->tokenFieldDisplayStringForRepresentedObject(self, object) : object.toString());
    }
    return strings;
}

QString TokenField::editingString() const
{
    QStringList strings;
    TokenFieldDelegate *d = tokenDelegate();
    auto *self = const_cast<TokenField *>(this);
    for (const QVariant &object : representedObjects())
        strings.append(d ? d->tokenFieldEditingStringForRepresentedObject(self, object) : object.toString());
    return strings.join(separator());
}

QVariantList TokenField::objectsForEditedText(const QString &text) const
{
    TokenFieldDelegate *d = tokenDelegate();
    auto *self = const_cast<TokenField *>(this);
    // Tokens left as they were keep their objects; only new text goes through the delegate.
    QHash<QString, QVariant> existing;
    for (const QVariant &object : representedObjects()) {
        const QString key = d ? d->tokenFieldEditingStringForRepresentedObject(self, object) : object.toString();
        // When several objects share one editing text, the first of them stands for that text.
        if (!existing.contains(key))
            existing.insert(key, object);
    }
    QVariantList objects;
    for (const QString &token : tokenize(text, m_tokenizing)) {
        // A known text skips both delegate calls, the conversion and the question whether it may
        // be added.
        if (existing.contains(token)) {
            objects.append(existing.value(token));
            continue;
        }
        // An invalid object from the delegate drops the token.
        const QVariant object = d ? d->tokenFieldRepresentedObjectForEditingString(self, token) : QVariant(token);
        if (!object.isValid())
            continue;
        // The delegate's answer is appended as a list, so it may refuse the object with an empty
        // one or substitute others. The index it gets is the number of objects accepted so far.
        objects.append(d ? d->tokenFieldShouldAddObjects(self, {object}, int(objects.size())) : QVariantList {object});
    }
    return objects;
}

void TokenField::takeEditedString(const QString &text)
{
    // The new list is worked out first, because objectsForEditedText() still reads the old value
    // to find the objects to keep.
    setObjectValue(objectsForEditedText(text));
}

QStringList TokenField::completionsForText(const QString &text) const
{
    TokenFieldDelegate *d = tokenDelegate();
    if (!d)
        return {};
    // For "ann, bo" the start is 4, the substring "bo" and the token index 1, as one token lies
    // before the start.
    const qsizetype start = lastTokenStart(text, m_tokenizing);
    const QString substring = text.mid(start).trimmed();
    if (substring.isEmpty())
        return {};
    const int tokenIndex = int(tokenize(text.left(start), m_tokenizing).size());
    int selected = 0;
    return d->tokenFieldCompletionsForSubstring(const_cast<TokenField *>(this), substring, tokenIndex, &selected);
}

void TokenField::fieldEditorTextDidChange(FieldEditor &editor)
{
    const QString typed = editor.string();
    // Completions are offered only when the text got longer; otherwise deleting characters would
    // bring the completion straight back.
    const bool grew = typed.size() > m_typedLength;
    m_typedLength = int(typed.size());
    const QStringList completions = grew ? completionsForText(typed) : QStringList();
    if (!completions.isEmpty()) {
        // The completion takes the place of the token typed so far (from its first character on, a space typed
        // last included: it must begin with that too).
        qsizetype begin = lastTokenStart(typed, m_tokenizing);
        while (begin < typed.size() && typed.at(begin).isSpace())
            ++begin;
        const QString typedToken = typed.mid(begin);
        // The editor gets the whole text, not just the token: "ann, bo" with the completion "Bob"
        // is offered as "ann, Bob". Case is ignored in the match, and the completion's own
        // spelling is used.
        if (completions.first().startsWith(typedToken, Qt::CaseInsensitive))
            editor.offerCompletion(typed.left(begin) + completions.first());
    }
    TextField::fieldEditorTextDidChange(editor);
}

void TokenField::fieldEditorDidEndEditing(FieldEditor &editor, const QString &text, TextMovement movement)
{
    // The next editing session must not compare its first text with the length left over from this
    // one.
    m_typedLength = 0;
    TextField::fieldEditorDidEndEditing(editor, text, movement);
}

} // namespace platform
