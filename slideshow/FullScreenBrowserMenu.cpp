#include "FullScreenBrowserMenu.h"

#include "FullScreenNotifications.h"
#include "SlideshowView.h"

#include <Button.h>
#include <Image.h>
#include <ImageView.h>
#include <Menu.h>
#include <MenuItem.h>
#include <NotificationCenter.h>
#include <UserDefaults.h>

#include <ObjectManager.h>
#include <Slideshow.h>

#include <QCoreApplication>

namespace {

struct ControlSpec
{
    QRectF rect;
    const char *image;
    const char *pressedImage;
};

// Rectangles from the bar's bottom-left corner, by control tag.
const ControlSpec kControls[] = {
    {{52, 18, 156, 69}, "background_dv_nav", nullptr},
    {{14, 38, 27, 27}, "button_dv_save_up", "button_dv_save_dn"},
    {{56, 34, 35, 35}, "button_dv_left_arrow_up", "button_dv_left_arrow_dn"},
    {{97, 18, 64, 64}, "button_dv_play", nullptr},
    {{168, 32, 35, 35}, "button_dv_right_arrow_up", "button_dv_right_arrow_dn"},
    {{219, 33, 30, 30}, "button_dv_exit_up", "button_dv_exit_dn"},
    {{116, 2, 28, 20}, "button_dv_gear_up", "button_dv_gear_dn"},
};

} // namespace

FullScreenBrowserMenu::FullScreenBrowserMenu(const QRectF &contentRect)
    : FullScreenMenuBase(contentRect)
{
    setTrackingRect(QRectF(0, 0, contentRect.width(), contentRect.height() * 0.25));
    m_observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        FullScreenNotifications::QuickTimeDone, nullptr,
        [this](const platform::Notification &) { quickTimeMovieFinished(); }));
    m_selectedSlideshow = -1;
}

FullScreenBrowserMenu::~FullScreenBrowserMenu()
{
    m_observers.clear();
}

QString FullScreenBrowserMenu::toolTipForTag(int tag)
{
    switch (tag) {
    case SaveTag:
        return QCoreApplication::translate("FullScreenBrowserMenu", "Save slideshow as a QuickTime movie");
    case PrevTag:
        return QCoreApplication::translate("FullScreenBrowserMenu", "View previous photo");
    case PlayTag:
        return QCoreApplication::translate("FullScreenBrowserMenu", "Play slideshow");
    case NextTag:
        return QCoreApplication::translate("FullScreenBrowserMenu", "View next photo");
    case ExitTag:
        return QCoreApplication::translate("FullScreenBrowserMenu", "Exit slideshow");
    case GearTag:
        return QCoreApplication::translate("FullScreenBrowserMenu", "Slideshow settings");
    default:
        return QString();
    }
}

void FullScreenBrowserMenu::addMenuControls()
{
    setTitle(QStringLiteral("Image Selector"));
    auto *background = new platform::ImageView(kControls[BackgroundTag].rect);
    background->setImage(platform::Image::imageNamed(QString::fromLatin1(kControls[BackgroundTag].image)).toQImage());
    contentView()->addSubview(background);
    for (int tag = SaveTag; tag <= GearTag; ++tag) {
        const ControlSpec &spec = kControls[tag];
        auto *control = new platform::Button(spec.rect);
        control->setTitle(QString());
        control->setBordered(false);
        control->setImagePosition(platform::ImageOnly);
        control->setImage(platform::Image::imageNamed(QString::fromLatin1(spec.image)));
        if (spec.pressedImage)
            control->setAlternateImage(platform::Image::imageNamed(QString::fromLatin1(spec.pressedImage)));
        control->setButtonType(platform::MomentaryChangeButton);
        control->setTag(tag);
        contentView()->addSubview(control);
        m_controls[size_t(tag)] = control;
        contentView()->addToolTipRect(spec.rect, [tag] { return toolTipForTag(tag); });
        control->setAction([this, tag](platform::Control *) {
            switch (tag) {
            case SaveTag:
                saveToQuickTime();
                break;
            case PrevTag:
                previousImage();
                break;
            case PlayTag:
                startSlideshow();
                break;
            case NextTag:
                nextImage();
                break;
            case ExitTag:
                closeFullScreenMode();
                break;
            case GearTag:
                slideshowMenu();
                break;
            default:
                break;
            }
        });
    }
}

platform::Button *FullScreenBrowserMenu::button(ControlTag tag) const
{
    return m_controls[size_t(tag)];
}

int FullScreenBrowserMenu::requestedSlideshow()
{
    if (m_selectedSlideshow == -1)
        m_selectedSlideshow = int(
            platform::UserDefaults::standardUserDefaults().integerForKey(FullScreenNotifications::DefaultSlideshowKey));
    return m_selectedSlideshow;
}

void FullScreenBrowserMenu::previousImage()
{
    post(FullScreenNotifications::PrevImage);
}

void FullScreenBrowserMenu::nextImage()
{
    post(FullScreenNotifications::NextImage);
}

void FullScreenBrowserMenu::closeFullScreenMode()
{
    post(FullScreenNotifications::CloseFullScreenMode);
}

void FullScreenBrowserMenu::saveToQuickTime()
{
    if (button(SaveTag) && !button(SaveTag)->isEnabled())
        return;
    hideControls();
    post(FullScreenNotifications::SelectQuickTimeFile,
         {{FullScreenNotifications::SlideshowFormatKey, requestedSlideshow()}});
}

void FullScreenBrowserMenu::requestSlideshow()
{
    post(FullScreenNotifications::WindowToBackground);
    const bool canRun = SlideshowView::ableToRunSlideshow();
    post(FullScreenNotifications::WindowToForeground);
    if (!canRun)
        return;
    post(FullScreenNotifications::StartSlideshow,
         {{FullScreenNotifications::SlideshowFormatKey, requestedSlideshow()}});
    m_selectedSlideshow = -1;
}

void FullScreenBrowserMenu::startSlideshow()
{
    if (button(PlayTag) && !button(PlayTag)->isEnabled())
        return;
    requestSlideshow();
}

void FullScreenBrowserMenu::spacebarPressed()
{
    orderWindow(Below, nullptr);
    requestSlideshow();
}

std::shared_ptr<platform::Menu> FullScreenBrowserMenu::makeSlideshowMenu()
{
    auto menu = std::make_shared<platform::Menu>();
    menu->setAutoenablesItems(false);
    const qint64 current
        = platform::UserDefaults::standardUserDefaults().integerForKey(FullScreenNotifications::DefaultSlideshowKey);
    const int count = int(ObjectManager::sharedManager().slideshows().size());
    for (int index = 0; index < count; ++index) {
        const auto record
            = std::dynamic_pointer_cast<Slideshow>(ObjectManager::sharedManager().slideshowForIndex(index));
        // Record names are the user's text, shown as it is.
        const QString name = record ? record->slideshowName() : QString();
        platform::MenuItem *item
            = menu->addItemWithTitle(name, [this](platform::MenuItem *sender) { slideshowSelected(sender); });
        item->setTag(index);
        item->setState(index == current ? 1 : 0);
    }
    return menu;
}

void FullScreenBrowserMenu::slideshowMenu()
{
    platform::Button *gear = button(GearTag);
    if (!gear)
        return;
    const std::shared_ptr<platform::Menu> menu = makeSlideshowMenu();
    // Pulled down under the gear.
    menu->popUpMenuPositioningItem(nullptr, QPointF(0, 0), gear);
}

void FullScreenBrowserMenu::slideshowSelected(platform::MenuItem *item)
{
    if (!item)
        return;
    m_selectedSlideshow = item->tag();
    post(FullScreenNotifications::SlideshowSelected, {{FullScreenNotifications::SlideshowFormatKey, item->tag()}});
}

void FullScreenBrowserMenu::enableSlideshowPlayButton(bool enabled)
{
    if (button(PlayTag))
        button(PlayTag)->setEnabled(enabled);
}

void FullScreenBrowserMenu::enableSaveToQTButton(bool enabled)
{
    if (button(SaveTag))
        button(SaveTag)->setEnabled(enabled);
}

void FullScreenBrowserMenu::quickTimeMovieFinished()
{
    enableSlideshowPlayButton(true);
    enableSaveToQTButton(true);
}
