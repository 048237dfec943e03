/*
 * Builds the share tray's views in code, places them in a panel just below the photo tab's visible
 * area and gives access to them. The positions are worked out from the tab's width at that moment;
 * autoresizing masks take over when the tab is resized later. ShareTray attaches the behaviour and
 * moves the panel; here the views only get their look, tags and drag type.
 */
#include "ShareTrayViews.h"

#include "ShareTray.h"

#include <ControlPieces.h>

#include <Button.h>
#include <EtchedText.h>
#include <EzView.h>
#include <Font.h>
#include <KXBackgroundView.h>
#include <KXButton.h>
#include <KXPopUpButton.h>
#include <Pasteboard.h>
#include <TextField.h>
#include <TokenField.h>

#include <QCoreApplication>

#include <initializer_list>

// Coordinates run upwards from the panel's lower left corner, so the title at y 174 is near the
// top of the 200-high panel. The tab should have its real width by now: at 800 the Share button
// spans 710 to 790, while a width below 90 would put its left edge at a negative x.
ShareTrayViews::ShareTrayViews(platform::View &photoTab)
{
    using ControlPieces::art;
    using platform::View;
    const auto tr = [](const char *text) { return QCoreApplication::translate("ShareTray", text); };
    const double width = photoTab.bounds().width();
    // Starting at minus its own height puts the panel's top edge on the tab's lower edge, the
    // closed position that ShareTray's isOpen and toggle count on.
    m_panel = new KXBackgroundView(QRectF(0, -ShareTray::ShareTrayHeight, width, ShareTray::ShareTrayHeight));
    m_panel->setBackgroundImage(art("bg_share"));
    m_panel->setAutoresizingMask(View::ViewWidthSizable | View::ViewMaxYMargin);

    auto *title = new EtchedText(QRectF(100, 174, width - 200, 18), tr("Share Selected Photos"));
    title->setEditable(false);
    title->setSelectable(false);
    title->setBezeled(false);
    title->setDrawsBackground(false);
    title->setAlignment(platform::TextAlignment::Center);
    title->setTextColor(QColor(230, 230, 230));
    title->setFont(platform::Font::boldSystemFontOfSize(13));
    title->setShadowColor(Qt::black);
    title->setAutoresizingMask(View::ViewWidthSizable);
    m_cancel = ControlPieces::textButton(QRectF(10, 170, 80, 24), tr("Cancel"), ShareTray::ShareCancelTag);
    m_send = ControlPieces::textButton(QRectF(width - 90, 170, 80, 24), tr("Share"), ShareTray::ShareSendTag);
    // The flexible left margin keeps the button at the right edge when the tray widens; the
    // quick-add and Clear buttons do the same.
    m_send->setAutoresizingMask(View::ViewMinXMargin);

    // Shared by the background and the shadow so that they cover each other exactly. At a width of
    // 800 it runs from x 10 to 700, leaving the right side for the quick-add and Clear buttons at
    // 710.
    const QRectF people(10, 98, width - 110, 64);
    auto *peopleBackground = new KXBackgroundView(people);
    peopleBackground->setBackgroundImage(art("pattern_dot"));
    peopleBackground->setBackgroundColor(QColor(45, 45, 45));
    peopleBackground->setAutoresizingMask(View::ViewWidthSizable);
    // Two points smaller on each side, so the background shows as a rim: 686 by 60 at a tray width
    // of 800.
    m_people = new EzView(people.adjusted(2, 2, -2, -2));
    m_people->setEmptyTagString(tr("Drag people here to share photos with them"));
    m_people->registerForDraggedTypes({platform::Pasteboard::tagType});
    m_people->setAutoresizingMask(View::ViewWidthSizable);
    auto *peopleShadow = new KXBackgroundView(people);
    peopleShadow->setLeftImage(art("overlay_tag_tray_left"));
    peopleShadow->setBackgroundImage(art("overlay_tag_tray_repeat"));
    peopleShadow->setRightImage(art("overlay_tag_tray_right"));
    // The shadow lies over the people view, so it has to let clicks through to it.
    peopleShadow->setIgnoreClicks(true);
    peopleShadow->setAutoresizingMask(View::ViewWidthSizable);
    m_quickAdd = new KXPopUpButton(QRectF(width - 90, 140, 34, 22));
    m_quickAdd->setButtonImage(art("button_share_dropdown"));
    m_quickAdd->setAutoresizingMask(View::ViewMinXMargin);
    m_clear = new KXButton(QRectF(width - 90, 106, 64, 22));
    // The image is drawn to the button's size, so the button must exist with its frame first.
    m_clear->setImage(ControlPieces::trayButtonStrip(tr("Clear"), tr("Clear"), m_clear->frame().size()));
    m_clear->setButtonType(platform::MomentaryChangeButton);
    m_clear->setAutoresizingMask(View::ViewMinXMargin);

    auto *emailLabel
        = ControlPieces::label(QRectF(12, 70, width - 24, 16), tr("Also share with these e-mail addresses:"), 11);
    emailLabel->setAutoresizingMask(View::ViewWidthSizable);
    auto *emailBackground = new KXBackgroundView(QRectF(10, 40, width - 20, 24));
    emailBackground->setLeftImage(art("background_sharing_email_left"));
    emailBackground->setBackgroundImage(art("background_sharing_email_middle"));
    emailBackground->setRightImage(art("background_sharing_email_right"));
    emailBackground->setAutoresizingMask(View::ViewWidthSizable);
    // Placed relative to emailBackground, not the panel: x 10 there is x 20 in the tray. It is
    // added to that background below and so does not appear in the panel's list of subviews.
    m_email = new platform::TokenField(QRectF(10, 2, width - 40, 20));
    // This tag has the same value as ShareSendTag, but they don't clash: button() compares numbers
    // and returns a stored pointer, without searching the views by tag.
    m_email->setTag(ShareTray::ShareEmailFieldTag);
    m_email->setBezeled(false);
    m_email->setDrawsBackground(false);
    m_email->setTextColor(QColor(20, 20, 20));
    m_email->setPlaceholderString(tr("name@example.org, another@example.org"));
    m_email->setAutoresizingMask(View::ViewWidthSizable);
    emailBackground->addSubview(m_email);
    // Starts with no text; ShareTray's showProblem fills it and hides it again when the text is
    // empty.
    m_problem = ControlPieces::label(QRectF(12, 12, width - 24, 16), QString(), 11, true);
    m_problem->setTextColor(QColor(255, 150, 120));
    m_problem->setAutoresizingMask(View::ViewWidthSizable);

    // Back to front, as they are drawn and hit.
    for (View *v : std::initializer_list<View *> {title, m_cancel, m_send, peopleBackground, m_people, peopleShadow,
                                                  m_quickAdd, m_clear, emailLabel, emailBackground, m_problem})
        m_panel->addSubview(v);
    photoTab.addSubview(m_panel);
}

ShareTrayViews::~ShareTrayViews()
{
    // The window may have gone first (it does at the program's end).
    if (m_panel) {
        // The panel leaves the tab before it is deleted, so the tab isn't left holding it. The
        // other views sit inside the panel and are not deleted one by one.
        m_panel->removeFromSuperview();
        delete m_panel;
    }
}

KXBackgroundView *ShareTrayViews::panel() const
{
    return m_panel;
}

// ShareTray's destructor tests this and emailField for null, as the views may be gone before it
// runs.
EzView *ShareTrayViews::people() const
{
    return m_people;
}

KXButton *ShareTrayViews::clearButton() const
{
    return m_clear;
}

KXPopUpButton *ShareTrayViews::quickAddButton() const
{
    return m_quickAdd;
}

platform::TokenField *ShareTrayViews::emailField() const
{
    return m_email;
}

platform::TextField *ShareTrayViews::problemLine() const
{
    return m_problem;
}

// Any tag other than ShareSendTag gives the Cancel button, so an unknown tag is not reported.
platform::Button *ShareTrayViews::button(int tag) const
{
    return tag == ShareTray::ShareSendTag ? m_send : m_cancel;
}

// Lists just the four controls that can be pressed; the e-mail field and the people view are
// reached through their own accessors. The names are looked up as text, so changing one changes
// what callers must ask for.
NamedControls ShareTrayViews::controls() const
{
    return {{QStringLiteral("shareCancelButton"), m_cancel},
            {QStringLiteral("shareSendButton"), m_send},
            {QStringLiteral("shareClearButton"), m_clear},
            {QStringLiteral("shareQuickAddButton"), m_quickAdd}};
}
