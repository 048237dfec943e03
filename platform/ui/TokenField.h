#pragma once

#include "TextField.h"

#include <QVariantList>

namespace platform {

class Menu;
class TokenField;

// The optional messages a token field sends its delegate, besides those of a text field; the default
// bodies are what "the delegate does not answer" means.
class TokenFieldDelegate : public TextFieldDelegate
{
public:
    // Completions for the token being typed; `selectedIndex` may be changed to pick one of them.
    virtual QStringList tokenFieldCompletionsForSubstring(TokenField *, const QString &, int /*tokenIndex*/,
                                                          int * /*selectedIndex*/)
    {
        return {};
    }
    // The object a typed token stands for; the text itself unless answered.
    virtual QVariant tokenFieldRepresentedObjectForEditingString(TokenField *, const QString &editingString)
    {
        return editingString;
    }
    // What a token shows; the object as text unless answered.
    virtual QString tokenFieldDisplayStringForRepresentedObject(TokenField *, const QVariant &object)
    {
        return object.toString();
    }
    // The text a token becomes while the field is edited; its display string unless answered.
    virtual QString tokenFieldEditingStringForRepresentedObject(TokenField *field, const QVariant &object)
    {
        return tokenFieldDisplayStringForRepresentedObject(field, object);
    }
    // The tokens that may be added at `index`; all of them unless answered.
    virtual QVariantList tokenFieldShouldAddObjects(TokenField *, const QVariantList &objects, int /*index*/)
    {
        return objects;
    }
    virtual bool tokenFieldHasMenuForRepresentedObject(TokenField *, const QVariant &) { return false; }
    virtual Menu *tokenFieldMenuForRepresentedObject(TokenField *, const QVariant &) { return nullptr; }
};

// A field whose value is a list of tokens: typed text is cut into tokens at any character of the
// tokenizing set (and at line breaks), each token trimmed of surrounding white space, empty ones dropped.
// The delegate turns each token's text into the object it represents and says how it is shown. The
// field's object value is the list of represented objects; the tokens are drawn as rounded labels.
class TokenField : public TextField
{
    Q_OBJECT

public:
    inline static const QString defaultTokenizingCharacterSet = QStringLiteral(",");

    explicit TokenField(const QRectF &frame = QRectF());

    // An empty set means the default (",").
    QString tokenizingCharacterSet() const { return m_tokenizing; }
    void setTokenizingCharacterSet(const QString &characters);

    TokenFieldDelegate *tokenDelegate() const { return dynamic_cast<TokenFieldDelegate *>(delegate()); }

    QVariantList representedObjects() const { return objectValue().toList(); }
    void setRepresentedObjects(const QVariantList &objects) { setObjectValue(objects); }
    QStringList displayStrings() const;

    // Cuts text into the texts of its tokens.
    static QStringList tokenize(const QString &text, const QString &characterSet);
    // Turns typed text into represented objects through the delegate, keeping the objects of tokens whose
    // text is unchanged.
    QVariantList objectsForEditedText(const QString &text) const;
    // The completions the delegate offers for the token at the end of `text`.
    QStringList completionsForText(const QString &text) const;

    void fieldEditorTextDidChange(FieldEditor &editor) override;
    void fieldEditorDidEndEditing(FieldEditor &editor, const QString &text, TextMovement movement) override;

protected:
    QString editingString() const override;
    void takeEditedString(const QString &text) override;

private:
    QString separator() const;

    QString m_tokenizing = defaultTokenizingCharacterSet;
    int m_typedLength = 0;
};

} // namespace platform
