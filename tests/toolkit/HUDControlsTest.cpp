/*
 * Draws the HUD controls into images and compares single pixels with one-colour pictures
 * registered under the names the controls look up. The colour found at a point tells which piece
 * was drawn there and in which state, and the first and last rows tell where it was placed. The
 * fixture registers the button, pop-up and check-box pictures before each test, while the
 * text-field pieces are registered by the test that needs them. Image names, the menu runner and
 * the screen geometries outlive a test, so the tests that set a runner or screens put them back at
 * their end.
 */
#include "HUDButton.h"
#include "HUDComboBox.h"
#include "HUDLabel.h"
#include "HUDPopUpButton.h"
#include "HUDTextField.h"
#include "HUDTokenField.h"
#include "KXHUDWindow.h"
#include "KXPopUpButton.h"

#include <Image.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Screen.h>

#include <gtest/gtest.h>

namespace {

// A picture of one colour under a name, in place of whatever held the name.
platform::Image registerSolid(const QString &name, int w, int h, QColor colour)
{
    platform::Image old = platform::Image::imageNamed(name);
    // The names outlive a test, so from the second test on each is still held by the picture of
    // the one before. The old holder gives up the name before the new picture takes it.
    if (!old.isNull())
        old.setName(QString());
    QImage pixels(w, h, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(colour);
    platform::Image image = platform::Image::fromQImage(pixels);
    image.setName(name);
    return image;
}

// Draws the whole view anew on each call, so a state set between two calls shows in the second.
// QColor::rgb() sets the alpha to opaque, so only the colour parts are compared.
QRgb pixel(platform::View &view, int x, int y)
{
    return view.grab().toImage().pixelColor(x, y).rgb();
}

// Caps 6 x 20 and 1-point fills, each piece its own colour (the pressed forms darker).
class HUDControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both stems get the same colours; the tests tell button and pop-up apart by the rows
        // their pieces cover.
        for (const char *stem : {"HUDButton", "HUDPopUp"}) {
            const QString s = QString::fromLatin1(stem);
            registerSolid(s + "LeftN.tiff", 6, 20, Qt::red);
            registerSolid(s + "LeftP.tiff", 6, 20, Qt::darkRed);
            registerSolid(s + "RightN.tiff", 6, 20, Qt::blue);
            registerSolid(s + "RightP.tiff", 6, 20, Qt::darkBlue);
            registerSolid(s + "FillN.tiff", 1, 20, Qt::green);
            registerSolid(s + "FillP.tiff", 1, 20, Qt::darkGreen);
        }
        registerSolid("HUDCheckboxOnN.tiff", 10, 10, Qt::yellow);
        registerSolid("HUDCheckboxOnP.tiff", 10, 10, Qt::darkYellow);
        registerSolid("HUDCheckboxOffN.tiff", 10, 10, Qt::cyan);
        registerSolid("HUDCheckboxOffP.tiff", 10, 10, Qt::darkCyan);
    }
};

// A 100 x 30 control: caps at x + 3 and x + 91, the fill between. The button's pieces stand one point
// above centre (rows 4 to 23), the pop-up's centred (rows 5 to 24).
TEST_F(HUDControlsTest, PiecesFollowTheHighlightAndTheirPlace)
{
    struct Case
    {
        const char *what;
        bool popUp, pressed;
        QColor left, fill, right;
        // Centring 20 rows in 30 gives (30 - 20) / 2 = 5, and the button stands one row higher, at
        // 4.
        int firstRow;
    } cases[] = {
        {"button", false, false, Qt::red, Qt::green, Qt::blue, 4},
        {"pressed button", false, true, Qt::darkRed, Qt::darkGreen, Qt::darkBlue, 4},
        {"pop-up", true, false, Qt::red, Qt::green, Qt::blue, 5},
        {"pressed pop-up", true, true, Qt::darkRed, Qt::darkGreen, Qt::darkBlue, 5},
    };
    for (const Case &c : cases) {
        std::unique_ptr<platform::Control> control;
        if (c.popUp)
            control = std::make_unique<HUDPopUpButton>(QRectF(0, 0, 100, 30));
        else
            control = std::make_unique<HUDButton>(QRectF(0, 0, 100, 30));
        control->setHighlighted(c.pressed);
        // The left cap covers columns 3 to 8 and the right one 91 to 96, so 5 and 94 lie well
        // inside them and 50 in the fill.
        EXPECT_EQ(pixel(*control, 5, 15), c.left.rgb()) << c.what;
        EXPECT_EQ(pixel(*control, 50, 15), c.fill.rgb()) << c.what;
        EXPECT_EQ(pixel(*control, 94, 15), c.right.rgb()) << c.what;
        EXPECT_NE(pixel(*control, 2, 15), c.left.rgb()) << c.what << ": the cap starts at x + 3";
        EXPECT_EQ(pixel(*control, 50, c.firstRow), c.fill.rgb()) << c.what;
        // One row past the piece at either end: for the button, rows 3 and 24 must be free of the
        // fill while row 4 has it.
        EXPECT_NE(pixel(*control, 50, c.firstRow + 20), c.fill.rgb()) << c.what;
        EXPECT_NE(pixel(*control, 50, c.firstRow - 1), c.fill.rgb()) << c.what;
    }
}

TEST_F(HUDControlsTest, CheckBoxShowsThePictureOfItsValueAndHighlight)
{
    struct
    {
        int state;
        bool pressed;
        QColor colour;
    } cases[] = {{platform::OnState, false, Qt::yellow},
                 {platform::OnState, true, Qt::darkYellow},
                 {platform::OffState, false, Qt::cyan},
                 {platform::OffState, true, Qt::darkCyan}};
    for (const auto &c : cases) {
        HUDButton box(QRectF(0, 0, 80, 20), QStringLiteral("Person"));
        box.setButtonType(platform::SwitchButton);
        box.setState(c.state);
        box.setHighlighted(c.pressed);
        // The picture is 10 wide and starts at x + 2, so it covers columns 2 to 11: column 7 is
        // inside and column 1 just before it.
        EXPECT_EQ(pixel(box, 7, 10), c.colour.rgb()) << c.state << c.pressed;
        EXPECT_NE(pixel(box, 1, 10), c.colour.rgb()) << "placed at x + 2";
    }

    // The title in white, dimmed while the box cannot be used.
    HUDButton box(QRectF(0, 0, 80, 20), QStringLiteral("Person"));
    box.setButtonType(platform::SwitchButton);
    // Counts nearly white pixels. The box is drawn over black without its window background, and
    // counting begins at column 20, past the picture, so what is counted comes from the title.
    const auto brightTitlePixels = [&] {
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 20; x < image.width(); ++x)
                count += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        return count;
    };
    EXPECT_GT(brightTitlePixels(), 5);
    box.setEnabled(false);
    EXPECT_EQ(brightTitlePixels(), 0);
}

// A strip of three 10-point frames: red (normal), green (menu open), blue (disabled).
TEST_F(HUDControlsTest, ImagePullDownDrawsTheFrameOfItsState)
{
    QImage strip(30, 10, QImage::Format_ARGB32_Premultiplied);
    // Frame i fills columns 10 * i to 10 * i + 9: red 0 to 9, green 10 to 19, blue 20 to 29.
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                strip.setPixelColor(i * 10 + x, y, QColor(QList<QColor> {Qt::red, Qt::green, Qt::blue}[i]));
    KXPopUpButton button(QRectF(0, 0, 20, 20), platform::Image::fromQImage(strip));
    button.addItemsWithTitles({QStringLiteral("Gear"), QStringLiteral("Rename"), QStringLiteral("Delete")});
    // The first item gets a picture only to show that awakeFromNib takes it off again.
    button.itemAtIndex(0)->setImage(platform::Image::fromQImage(strip));
    button.awakeFromNib();
    EXPECT_TRUE(button.itemAtIndex(0)->image().isNull());

    const QImage normal = button.grab().toImage();
    EXPECT_EQ(normal.pixelColor(10, 10), QColor(Qt::red));
    // The whole middle row must be red, so the 10-point frame has to fill the 20-point button
    // without a neighbouring frame showing at its edge.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(normal.pixelColor(x, 10), QColor(Qt::red)) << "no title or arrow over the strip, x " << x;

    QRgb whileOpen = 0;
    // Called in place of the real menu while the button counts as open, which is the one moment
    // the green frame can be seen. Returning nullptr means that no item was chosen.
    platform::Menu::setRunnerForTesting([&](platform::Menu &, const QPointF &, platform::MenuItem *) {
        whileOpen = pixel(button, 10, 10);
        return nullptr;
    });
    button.performClick();
    EXPECT_EQ(whileOpen, QColor(Qt::green).rgb());
    EXPECT_EQ(pixel(button, 10, 10), QColor(Qt::red).rgb()) << "back when the menu closes";

    button.setEnabled(false);
    // The open state is set by hand on a disabled button, so two frames compete and the blue one
    // has to be drawn.
    button.kxCell()->setButtonImageState(KXPopUpButtonCell::MenuOpen);
    EXPECT_EQ(pixel(button, 10, 10), QColor(Qt::blue).rgb()) << "disabled wins";
    // The runner holds references to this test's locals and must not outlive them.
    platform::Menu::setRunnerForTesting(nullptr);
}

// Looks at the whole view, so the result is a measure of the text only if nothing else in the view
// is lighter than 200.
int whitePixels(platform::View &view)
{
    const QImage image = view.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    return count;
}

// Text field pieces of a middle grey, so white pixels can only be text.
TEST_F(HUDControlsTest, TextFieldsShowTheValueOrElseThePlaceholderInWhite)
{
    // Registers six pictures, from HUDTextFieldLeftN.tiff to HUDTextFieldRightP.tiff. Their
    // lightness of 90 is far below the 200 at which whitePixels starts to count.
    for (const char *part : {"Left", "Fill", "Right"})
        for (const char *letter : {"N", "P"})
            registerSolid(QStringLiteral("HUDTextField%1%2.tiff").arg(part, letter), 6, 20, QColor(90, 90, 90));

    HUDTextField field(QRectF(0, 0, 120, 22));
    EXPECT_EQ(whitePixels(field), 0) << "neither value nor placeholder: only the pieces";
    EXPECT_EQ(pixel(field, 60, 11), QColor(90, 90, 90).rgb());
    field.setPlaceholderString(QStringLiteral("Name"));
    // Kept for comparison with the value below. Both are the same word, so a different size or a
    // dimmer colour would change the count.
    const int placeholder = whitePixels(field);
    EXPECT_GT(placeholder, 5) << "the placeholder in the text's white";
    field.setStringValue(QStringLiteral("Name"));
    EXPECT_EQ(whitePixels(field), placeholder) << "the value, drawn alike";

    HUDTokenField tokens(QRectF(0, 0, 120, 22));
    tokens.setObjectValue(QVariantList {QStringLiteral("Ann"), QStringLiteral("Bob")});
    EXPECT_GT(whitePixels(tokens), 5);

    HUDLabel label(QRectF(0, 0, 120, 22), QStringLiteral("Name"));
    EXPECT_NE(pixel(label, 60, 11), QColor(90, 90, 90).rgb()) << "a label draws no pieces";
    EXPECT_GT(whitePixels(label), 5);
}

// The window makes its HUD text view when a HUD field first asks for an editor, and hands the same
// one to later fields. The order of the calls matters: the token field asks first to show that it
// does not bring the HUD text view into being.
TEST_F(HUDControlsTest, FirstEditedFieldFixesTheEditorsInsetForTheWindowsLife)
{
    platform::Screen::setQtScreenGeometriesForTesting({QRect(0, 0, 1000, 800)});
    KXHUDWindow window(QRectF(100, 100, 300, 200));
    auto *combo = new HUDComboBox(QRectF(10, 10, 120, 22));
    auto *field = new HUDTextField(QRectF(10, 40, 120, 22));
    auto *tokens = new HUDTokenField(QRectF(10, 70, 120, 22));
    for (platform::View *view : {static_cast<platform::View *>(combo), static_cast<platform::View *>(field),
                                 static_cast<platform::View *>(tokens)})
        window.contentView()->addSubview(view);

    // The first argument says whether an editor may be made; with false and none there yet, the
    // answer is null.
    EXPECT_FALSE(window.fieldEditor(false, field)) << "none before it is made";
    EXPECT_TRUE(window.fieldEditor(true, tokens)) << "a token field gets the standard editor";
    EXPECT_FALSE(window.hudTextView());
    platform::FieldEditor *editor = window.fieldEditor(true, combo);
    ASSERT_TRUE(editor && window.hudTextView());
    EXPECT_EQ(window.hudTextView()->textContainerInset(), QSizeF(3, -1));
    // The text field gets the combo box's editor, and the inset of (3, -1) set for the combo box
    // stays as it was.
    EXPECT_EQ(window.fieldEditor(true, field), editor);
    EXPECT_EQ(window.hudTextView()->textContainerInset(), QSizeF(3, -1));
    EXPECT_EQ(window.hudTextView()->fontSize(), 12);
    platform::Screen::setQtScreenGeometriesForTesting({});
}

} // namespace
