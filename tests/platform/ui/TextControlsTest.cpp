/*
 * Types into text fields, combo boxes and token fields through the window's one field editor,
 * whose line edit moves into the field being edited. Key presses go directly to that line edit;
 * the field under test then reports to a delegate that logs begin, change and end, offers
 * completions and turns token text into objects. Editing has to be started by a click, a Tab or
 * selectText() before keys are sent. Cutting text into tokens is checked on its own, without a
 * window.
 */
#include "ComboBox.h"
#include "FieldEditor.h"
#include "TextField.h"
#include "TokenField.h"
#include "UiTestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QLineEdit>

using namespace platform;

namespace text_controls_test {

class RecordingDelegate : public TokenFieldDelegate
{
public:
    QStringList log;
    bool handlesEscape = false;
    void controlTextDidBeginEditing(TextField *) override { log << "begin"; }
    void controlTextDidChange(TextField *f) override { log << "change " + f->currentEditor()->string(); }
    void controlTextDidEndEditing(TextField *, TextMovement m) override { log << QStringLiteral("end %1").arg(m); }
    bool controlTextViewDoCommandBySelector(TextField *, FieldEditor *, const QString &command) override
    {
        // The comma expression logs the command and yields true, and it is reached only when
        // Escape is to be taken. Commands left to the editor therefore leave no entry in the log.
        return handlesEscape && command == "cancelOperation:" && (log << "handled " + command, true);
    }
    QStringList tokenFieldCompletionsForSubstring(TokenField *, const QString &s, int index, int *) override
    {
        log << QStringLiteral("complete %1 %2").arg(s).arg(index);
        return s.startsWith("an", Qt::CaseInsensitive) ? QStringList {"anna@example.org"} : QStringList();
    }
    QVariant tokenFieldRepresentedObjectForEditingString(TokenField *, const QString &text) override
    {
        // The invalid QVariant makes the field drop the token when editing ends.
        return text.contains('@') ? QVariant(text.toLower()) : QVariant(); // refuses what is no address
    }
};

class TextControlsTest : public UiTest
{
protected:
    TextControlsTest()
        : window(QRectF(0, 0, 400, 200))
    {
        window.orderFront();
    }

    template<class Field> Field *add(Field *field)
    {
        // A field made without a frame gets the default place; one that brings its own keeps it,
        // so that two fields in a test do not overlap.
        if (field->frame().isEmpty())
            field->setFrame(QRectF(10, 150, 200, 22));
        window.contentView()->addSubview(field);
        return field;
    }

    QLineEdit *editor() { return FieldEditor::forWindow(&window)->lineEdit(); }

    void type(const QString &text)
    {
        // One key press per character, as each is a change of its own: "Ne" logs "change N" and
        // then "change Ne". The key code is 0 because the line edit inserts the event's text.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor(), &press);
        }
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(editor(), &event);
    }

    RecordingDelegate delegate; // outlives the fields, which may still call it while the window goes
    Window window;
};

TEST_F(TextControlsTest, FieldEditorBeginsOnAClickAndEndsByReturnTabOrEscape)
{
    TextField *name = add(new TextField());
    name->setStringValue("Old");
    name->setDelegate(&delegate);
    TextField *next = add(new TextField(QRectF(10, 100, 200, 22)));
    name->setNextKeyView(next);
    int actions = 0;
    name->setAction([&](Control *) { ++actions; });

    // The point lies inside the default frame, which spans 10 to 210 across and 150 to 172 up.
    window.sendEvent(Event(Event::LeftMouseDown, QPointF(20, 160), 0, &window));
    ASSERT_TRUE(name->isBeingEdited());
    EXPECT_EQ(window.firstResponder(), FieldEditor::forWindow(&window));
    EXPECT_EQ(editor()->text(), "Old");
    EXPECT_EQ(editor()->parentWidget(), name);
    // Replaces "Old" as a whole, since starting to edit selects the field's text.
    type("Ne");
    press(Qt::Key_Return);
    EXPECT_FALSE(name->isBeingEdited());
    EXPECT_EQ(name->stringValue(), "Ne");
    EXPECT_EQ(actions, 1);

    // Tab keeps the text and goes on to the next field; Escape there drops the edit.
    name->selectText();
    type("xt");
    press(Qt::Key_Tab);
    EXPECT_EQ(name->stringValue(), "xt");
    EXPECT_TRUE(next->isBeingEdited());
    type("zz");
    press(Qt::Key_Escape);
    EXPECT_EQ(next->stringValue(), "");
    EXPECT_FALSE(FieldEditor::forWindow(&window)->isEditing());
    EXPECT_EQ(actions, 1);
    // Return ends with movement 16 and Tab with 17. The second field adds nothing, as it was given
    // no delegate.
    EXPECT_EQ(delegate.log,
              QStringList({"begin", "change N", "change Ne", "end 16", "begin", "change x", "change xt", "end 17"}));

    // A delegate may take Escape for itself; another responder taking over ends the editing.
    delegate.log.clear();
    delegate.handlesEscape = true;
    name->selectText();
    press(Qt::Key_Escape);
    EXPECT_TRUE(name->isBeingEdited());
    window.makeFirstResponder(nullptr);
    EXPECT_FALSE(name->isBeingEdited());
    // There is no "begin" here: it comes with the first change, not with selectText(), and nothing
    // was typed. The end is reported all the same.
    EXPECT_EQ(delegate.log, QStringList({"handled cancelOperation:", "end 0"}));

    // A field that goes away while edited leaves the editor usable.
    name->selectText();
    // The line edit is a child of the edited field at this point, and Qt deletes children with
    // their parent, so the editor has to survive this to serve the next field.
    delete name;
    EXPECT_TRUE(next->selectText());
    EXPECT_EQ(editor()->parentWidget(), next);
}

TEST_F(TextControlsTest, ComboBoxCompletesTypedTextFromItsList)
{
    ComboBox *box = add(new ComboBox());
    box->addItemsWithObjectValues({"Harbour", "harbor", "Bridge"});
    box->setCompletes(true);
    // Matching is by beginning and respects case, and the first match in the list wins: "Ha" finds
    // Harbour, "har" finds harbor and "HA" finds nothing. Text longer than the item finds nothing
    // either, while empty text matches the first item.
    const struct
    {
        QString typed, completion;
    } cases[] = {{"Ha", "Harbour"}, {"har", "harbor"}, {"HA", ""}, {"Harbourside", ""}, {"", "Harbour"}};
    for (const auto &c : cases)
        EXPECT_EQ(box->comboBoxCell()->completedString(c.typed), c.completion) << c.typed.toStdString();

    // While typing, the completion is offered with its added part selected, so typing on replaces it.
    box->selectText();
    type("Br");
    EXPECT_EQ(editor()->text(), "Bridge");
    EXPECT_EQ(editor()->selectedText(), "idge");
    // Backspace removes just the selected "idge", and no new completion is offered after it;
    // otherwise "Br" could not be entered by itself.
    press(Qt::Key_Backspace);
    EXPECT_EQ(editor()->text(), "Br");
    press(Qt::Key_Return);
    EXPECT_EQ(box->stringValue(), "Br");
}

TEST(TokenFieldTest, TypedTextIsCutIntoTrimmedTokens)
{
    // Pieces are trimmed and empty ones dropped. Line breaks cut as well as the given characters,
    // and a comma stays inside a token when the set is ";".
    const struct
    {
        QString text, set;
        QStringList tokens;
    } cases[] = {
        {"a, b,,c ", "", {"a", "b", "c"}},
        {"  anna@x.org ,\tbo ", ",", {"anna@x.org", "bo"}},
        {"x,y;z", ";", {"x,y", "z"}},
        {"one\ntwo\r\nthree", ",", {"one", "two", "three"}},
        {" , ,", ",", {}},
        {"", ",", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TokenField::tokenize(c.text, c.set), c.tokens) << c.text.toStdString();
}

TEST_F(TextControlsTest, TokenFieldTurnsTokensIntoObjectsThroughItsDelegate)
{
    TokenField *field = add(new TokenField());
    field->setDelegate(&delegate);
    field->setRepresentedObjects({"kept@example.org"});

    field->selectText();
    EXPECT_EQ(editor()->text(), "kept@example.org");
    // Moves the cursor to the end without selecting. The text is selected when editing starts, and
    // typing would replace it.
    editor()->end(false);
    type(", not an address, An");
    EXPECT_EQ(editor()->text(), "kept@example.org, not an address, anna@example.org");
    press(Qt::Key_Return);
    // The middle token has no @, so the delegate gave no object for it and it is gone from the
    // result.
    EXPECT_EQ(field->representedObjects(), QVariantList({"kept@example.org", "anna@example.org"}));
    EXPECT_EQ(field->displayStrings(), QStringList({"kept@example.org", "anna@example.org"}));
    // Token indexes count from 0 over the text as typed, so the refused token still takes index 1
    // and "An" is 2.
    EXPECT_TRUE(delegate.log.contains("complete An 2"));
}

// A space typed after a completed beginning takes the completion back: what follows must begin with the space.
TEST_F(TextControlsTest, ATokenFieldCompletesOnlyWhatBeginsWithTheTokenAsTyped)
{
    TokenField *field = add(new TokenField());
    field->setDelegate(&delegate);
    field->selectText();
    type("b, an");
    EXPECT_EQ(editor()->text(), "b, anna@example.org");
    type(" ");
    EXPECT_EQ(editor()->text(), "b, an ");
}

} // namespace text_controls_test
