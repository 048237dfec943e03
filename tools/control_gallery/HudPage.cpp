// The HUD page: the HUD panel in its looks, the attached bubble on each of its sides, the image-drawn
// scroller in its states, the HUD buttons, check boxes and pop-ups, and the image pull-down.
#include "GalleryPage.h"

#include <EtchedText.h>
#include <HUDButton.h>
#include <HUDComboBox.h>
#include <HUDLabel.h>
#include <HUDPopUpButton.h>
#include <HUDTextField.h>
#include <HUDTokenField.h>
#include <KXHUDWindow.h>
#include <KXPopUpButton.h>
#include <KXScroller.h>
#include <MAAttachedWindow.h>
#include <View.h>
#include <Window.h>

#include <QPainter>

using namespace platform;

namespace {

// A picture laid over a flat backdrop, with a margin, so translucent looks can be seen.
QImage onBackdrop(const QImage &image, QColor backdrop, int margin = 10)
{
    // The picture grows by the margin on each side, so at the default of 10 a 260 by 160 picture
    // becomes 280 by 180. Only what is translucent or empty in the picture lets the backdrop show
    // through.
    QImage out(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    out.fill(backdrop);
    QPainter p(&out);
    p.drawImage(margin, margin, image);
    return out;
}

void hudWindows()
{
    // Title and dragging are varied one at a time against the first look, so any difference
    // between two pictures comes from a single setting.
    struct
    {
        const char *name;
        bool title, draggable;
    } looks[] = {{"titled", true, true}, {"untitled", false, true}, {"fixed", true, false}};
    for (const auto &look : looks) {
        KXHUDWindow window(QRectF(100, 100, 260, 160));
        window.setTitle(QStringLiteral("Tag Editor"));
        window.setDisplayTitle(look.title);
        window.setDraggable(look.draggable);
        window.addCloseWidget();
        // The pattern is taken after the title, the dragging and the close widget have been set,
        // so that it is made from the finished panel. It is a plain image that can be painted on
        // further.
        QImage image = window.backgroundPattern();
        {
            // The close button is a view of the panel: draw it over the picture where it sits.
            QPainter p(&image);
            // Frames count y from the bottom of the panel while picture rows count from the top,
            // so the top row of a view is the height less y less the view's own height. In a panel
            // 160 high, a view 13 high at y 140 is drawn from row 7.
            for (View *view : window.contentView()->subviews()) {
                const QRectF f = view->frame();
                p.drawImage(QPointF(f.x(), window.frame().height() - f.y() - f.height()), view->grab().toImage());
            }
        }
        saveGalleryImage(onBackdrop(image, QColor(120, 140, 160)), QStringLiteral("hud_window_%1").arg(look.name));
    }
}

// A small view that stands for a tool tip's contents.
class Label : public View
{
public:
    Label(const QRectF &frame, const QString &text)
        : View(frame)
        , m_text(text)
    { }
    // Text is drawn by a painter whose y runs down.
    bool isFlipped() const override { return true; }

protected:
    // The rectangle asked for is ignored and the text is centred in the whole bounds, so a partial
    // redraw puts it in the same place.
    void drawRect(const QRectF &) override
    {
        currentPainter()->setPen(Qt::white);
        currentPainter()->drawText(QRectF(0, 0, bounds().width(), bounds().height()), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

void attachedWindows()
{
    // The loop number is both the side handed to the bubble and the text and file name of its
    // picture, so a wrong looking arrow can be traced to its side: side 3 reads "Side 3" and is
    // saved as attached_side3.
    for (int side = 0; side < 12; ++side) {
        auto bubble = MAAttachedWindow::initWithView(
            new Label(QRectF(0, 0, 120, 40), QStringLiteral("Side %1").arg(side)), QPointF(500, 400), nullptr, side, 0);
        QImage image = bubble->backgroundImage();
        const QRectF f = bubble->viewFrame();
        // The background image does not include the label, so the label is grabbed separately and
        // laid over it. The result of value(0) is used at once, so the content view must have the
        // label as its first subview.
        const QImage contents = bubble->contentView()->subviews().value(0)->grab().toImage();
        QPainter p(&image);
        // The view sits in window coordinates (y up); the picture's rows run down.
        p.drawImage(QPointF(f.x(), image.height() - f.y() - f.height()), contents,
                    QRectF(0, 0, contents.width(), contents.height()));
        // The painter has to be finished before onBackdrop reads the image it was painting on.
        p.end();
        saveGalleryImage(onBackdrop(image, QColor(200, 200, 200)), QStringLiteral("attached_side%1").arg(side));
    }
}

void scrollers()
{
    // The press points are fixed for a scroller 15 wide and 200 high: x 7 is the middle of its
    // width, and y picks the part that is hit. A change to the frame, the arrows' position, the
    // knob's proportion or its value can make a point land on another part, so check the points
    // along with them.
    struct
    {
        const char *name;
        Scroller::ArrowsPosition arrows;
        bool enabled;
        QPointF press; // in the scroller's own coordinates; negative: none
    } states[] = {
        {"normal", Scroller::ArrowsTogether, true, {-1, -1}},
        {"up_pressed", Scroller::ArrowsTogether, true, {7, 177}},
        {"down_pressed", Scroller::ArrowsTogether, true, {7, 192}},
        {"knob_dragged", Scroller::ArrowsTogether, true, {7, 70}},
        {"apart", Scroller::ArrowsApart, true, {-1, -1}},
        {"apart_up_pressed", Scroller::ArrowsApart, true, {7, 5}},
        {"nothing_to_scroll", Scroller::ArrowsTogether, false, {-1, -1}},
    };
    for (const auto &state : states) {
        // A new window and scroller for each state keep a press or a setting from carrying over
        // into the next picture.
        Window window(QRectF(100, 100, 40, 220));
        auto *scroller = new KXScroller(QRectF(0, 0, 15, 200));
        window.contentView()->addSubview(scroller);
        scroller->setArrowsPosition(state.arrows);
        scroller->setKnobProportion(0.3);
        scroller->setDoubleValue(0.4);
        scroller->setEnabled(state.enabled);
        // Only x is tested for "no press", so a state without one needs a negative x whatever its
        // y is.
        const bool press = state.press.x() >= 0;
        // The press goes through the window as a real mouse event would, with the point converted
        // out of the scroller's own coordinates. It is sent last, since what it hits depends on
        // the settings above.
        if (press)
            window.sendEvent(Event(Event::LeftMouseDown, scroller->convertPointToView(state.press, nullptr)));
        saveGalleryImage(onBackdrop(scroller->grab().toImage(), Qt::white),
                         QStringLiteral("scroller_%1").arg(state.name));
        // The release waits until the picture is saved, or the pressed look would be gone from it.
        // It ends the press at the same point before the window is destroyed.
        if (press)
            window.sendEvent(Event(Event::LeftMouseUp, scroller->convertPointToView(state.press, nullptr)));
    }
}

void hudControls()
{
    const QColor panel(25, 25, 25);
    // The pressed look is set through setHighlighted and not by mouse events, so these controls
    // need no window. Each pass writes four pictures, with the suffix telling the passes apart.
    for (bool pressed : {false, true}) {
        const QString suffix = pressed ? QStringLiteral("pressed") : QStringLiteral("normal");
        HUDButton button(QRectF(0, 0, 110, 26), QStringLiteral("Done"));
        button.setHighlighted(pressed);
        saveGalleryImage(onBackdrop(button.grab().toImage(), panel), QStringLiteral("hud_button_%1").arg(suffix));

        HUDPopUpButton popUp(QRectF(0, 0, 140, 26));
        popUp.addItemsWithTitles({QStringLiteral("Family"), QStringLiteral("Friends")});
        popUp.setHighlighted(pressed);
        saveGalleryImage(onBackdrop(popUp.grab().toImage(), panel), QStringLiteral("hud_popup_%1").arg(suffix));

        // The name below tests the state as a number, so OffState has to be zero for "off" to come
        // out. The state fills the first place and the suffix the second, as in
        // hud_checkbox_on_pressed.
        for (int on : {OffState, OnState}) {
            HUDButton box(QRectF(0, 0, 130, 20), QStringLiteral("Share automatically"));
            box.setButtonType(SwitchButton);
            box.setState(on);
            box.setHighlighted(pressed);
            saveGalleryImage(onBackdrop(box.grab().toImage(), panel),
                             QStringLiteral("hud_checkbox_%1_%2").arg(on ? "on" : "off", suffix));
        }
    }
}

void hudTextControls()
{
    const QColor panel(25, 25, 25);
    // The last entry has both a placeholder and a value, so its picture shows which of the two the
    // field draws when it has a choice.
    struct
    {
        const char *name;
        QString value, placeholder;
    } fields[] = {{"empty", {}, {}},
                  {"placeholder", {}, QStringLiteral("First and last name")},
                  {"value", QStringLiteral("Ann Smith"), QStringLiteral("First and last name")}};
    for (const auto &f : fields) {
        HUDTextField field(QRectF(0, 0, 160, 22));
        field.setPlaceholderString(f.placeholder);
        field.setStringValue(f.value);
        saveGalleryImage(onBackdrop(field.grab().toImage(), panel), QStringLiteral("hud_textfield_%1").arg(f.name));
    }
    HUDLabel label(QRectF(0, 0, 160, 18), QStringLiteral("E-mail addresses"));
    saveGalleryImage(onBackdrop(label.grab().toImage(), panel), QStringLiteral("hud_label"));
    for (bool pressed : {false, true}) {
        HUDComboBox combo(QRectF(0, 0, 160, 22));
        combo.setStringValue(QStringLiteral("Family"));
        combo.setHighlighted(pressed);
        saveGalleryImage(onBackdrop(combo.grab().toImage(), panel),
                         QStringLiteral("hud_combobox_%1").arg(pressed ? "pressed" : "normal"));
    }
    HUDTokenField tokens(QRectF(0, 0, 200, 22));
    // The addresses are passed as a list with one entry for each token, not as one string to be
    // split.
    tokens.setObjectValue(QVariantList {QStringLiteral("ann@example.org"), QStringLiteral("bob@example.org")});
    saveGalleryImage(onBackdrop(tokens.grab().toImage(), panel), QStringLiteral("hud_tokenfield"));

    EtchedText etched(QRectF(0, 0, 160, 20), QStringLiteral("12 photos"));
    // Background, bezel and border are all switched off so that the grey backdrop lies directly
    // behind the text, and the etching can be judged against it.
    etched.setDrawsBackground(false);
    etched.setBezeled(false);
    etched.setBordered(false);
    saveGalleryImage(onBackdrop(etched.grab().toImage(), QColor(170, 170, 170)), QStringLiteral("etched_text"));
}

// A three-frame strip of a gear: normal, menu open (lit), disabled (faded).
Image gearStrip()
{
    // The frames lie side by side in cells 24 wide, making a strip of 72 by 24. The order of the
    // cells carries their meaning, so the fills below must keep it.
    QImage strip(3 * 24, 24, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fills[] = {QColor(90, 90, 90), QColor(40, 90, 170), QColor(190, 190, 190)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(fills[i]);
        // The third frame gets a fainter outline, alpha 80 in place of 200, to go with its paler
        // fill.
        p.setPen(QPen(QColor(30, 30, 30, i == 2 ? 80 : 200), 1));
        // The disc and its hole share the centre of their cell: 3.5 + 17 / 2 and 9 + 6 / 2 are
        // both 12. For the second frame the disc runs from 27.5 to 44.5, inside the cell from 24
        // to 48, so nothing spills into a neighbour.
        p.drawEllipse(QRectF(i * 24 + 3.5, 3.5, 17, 17));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(i * 24 + 9, 9, 6, 6));
    }
    p.end();
    return Image::fromQImage(strip);
}

void pullDown()
{
    // The button has the size of one frame of the strip, not of the whole strip.
    KXPopUpButton button(QRectF(0, 0, 24, 24), gearStrip());
    button.addItemsWithTitles({QString(), QStringLiteral("Rename"), QStringLiteral("Delete")});
    // The button is made in code and not loaded from a nib, so this call has to be made by hand,
    // after the items are in place and before the first picture.
    button.awakeFromNib();
    saveGalleryImage(onBackdrop(button.grab().toImage(), QColor(220, 220, 220)), QStringLiteral("pulldown_normal"));
    // The open state is set on the cell directly, so the lit frame can be drawn without a menu
    // being opened.
    button.kxCell()->setMenuOpen(true);
    saveGalleryImage(onBackdrop(button.grab().toImage(), QColor(220, 220, 220)), QStringLiteral("pulldown_menu_open"));
    // Open is cleared before the button is disabled, so that the last picture shows the disabled
    // state alone.
    button.kxCell()->setMenuOpen(false);
    button.setEnabled(false);
    saveGalleryImage(onBackdrop(button.grab().toImage(), QColor(220, 220, 220)), QStringLiteral("pulldown_disabled"));
}

// A new group of pictures has to be called from here to be drawn. The groups share no state, and
// their file names begin differently, so their order is free.
void drawHudPage()
{
    hudWindows();
    attachedWindows();
    scrollers();
    hudControls();
    hudTextControls();
    pullDown();
}

// Constructing this object is what registers the page; nothing else refers to it by name. The list
// keeps its address, so it has to stay an object with static lifetime.
const GalleryPage hudPage("hud", drawHudPage);

} // namespace
