/*
 * Checks prefix completion in a combo box, first on a bare cell and then through typing in a
 * window. The window tests select the box's text, which begins the edit, and then send key events
 * to the window's field editor, not to the box. What the user would see is read from the editor's
 * text and selection, or from the pixels of the grabbed box.
 */
#include "KXComboBox.h"

#include <FieldEditor.h>
#include <Window.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace platform;

TEST(KXComboBoxTest, CompletesTheFirstValueThatBeginsWithTheTypedTextIgnoringCase)
{
    KXComboBoxCell cell;
    cell.addItemsWithObjectValues({"Harbour", "harbor", "Bridge"});
    const struct
    {
        QString typed, completion;
    } cases[] = {
        {"ha", "Harbour"}, // the first in list order, with its own capitals
        {"HARBOR", "harbor"}, // "Harbour" differs at its sixth letter
        {"hArBoU", "Harbour"},
        {"b", "Bridge"},
        {"Harbourside", ""}, // every value is shorter than the typed text
        {"x", ""},
        {"", "Harbour"}, // empty text: the first value
    };
    for (const auto &c : cases)
        EXPECT_EQ(cell.completedString(c.typed), c.completion) << c.typed.toStdString();

    // With no items even empty text, which otherwise gives the first value, has nothing to offer.
    KXComboBoxCell empty;
    EXPECT_EQ(empty.completedString(""), "");
}

TEST(KXComboBoxTest, TypingOffersTheCompletionWithItsAddedPartSelected)
{
    Window window(QRectF(0, 0, 300, 100));
    window.orderFront();
    auto *box = new KXComboBox(QRectF(10, 40, 200, 22));
    window.contentView()->addSubview(box);
    box->addItemsWithObjectValues({"Harbour", "harbor", "Bridge"});
    // Completion is on without being asked for. Both checks stop the test, as the keys below need
    // an edit in progress.
    ASSERT_TRUE(box->completes());
    ASSERT_TRUE(box->selectText());

    QLineEdit *editor = FieldEditor::forWindow(&window)->lineEdit();
    // Key code 0 names no key, so the line edit goes by the event's text. Each letter is its own
    // event, as in real typing.
    for (QChar c : QStringLiteral("HA")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
    // The typed "HA" takes on the spelling of the list value, and the selection starts after the
    // two typed letters, so a further key would replace "rbour".
    EXPECT_EQ(editor->text(), "Harbour");
    EXPECT_EQ(editor->selectedText(), "rbour");

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    EXPECT_EQ(box->stringValue(), "Harbour");
}

// While the user types, the box stays a dark field: light typed text, the completion selected in a muted
// colour, no white field or stock highlight laid over it.
TEST(KXComboBoxTest, TypingKeepsTheDarkField)
{
    Window window(QRectF(0, 0, 300, 100));
    window.orderFront();
    auto *box = new KXComboBox(QRectF(10, 40, 200, 22));
    window.contentView()->addSubview(box);
    box->addItemsWithObjectValues({"Harbour", "Bridge"});
    ASSERT_TRUE(box->selectText());
    QLineEdit *editor = FieldEditor::forWindow(&window)->lineEdit();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("h"));
    QApplication::sendEvent(editor, &press);
    ASSERT_EQ(editor->selectedText(), "arbour");

    const QImage image = box->grab().toImage();
    EXPECT_LT(image.pixelColor(140, 11).lightness(), 80) << "the field behind the text";
    int light = 0, selection = 0;
    // Rows 2 to 19 and columns 2 to 169 are scanned, which leaves out the border and the box's
    // right end. That is 168 * 18 = 3024 pixels, so fewer than 604 may be light.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < 170; ++x) {
            const QColor c = image.pixelColor(x, y);
            light += c.lightness() > 180;
            // The three channel differences are added up before the comparison, so a pixel counts
            // when it is off by at most 11 in total.
            selection += std::abs(c.red() - 84) + std::abs(c.green() - 104) + std::abs(c.blue() - 134) < 12;
        }
    }
    EXPECT_GT(light, 0) << "the typed text is light";
    EXPECT_LT(light, 168 * 18 / 5) << "no light field";
    EXPECT_GT(selection, 40) << "the completion is selected in the dark style's colour";
}
