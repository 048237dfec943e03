#pragma once

#include "MainViewSwitch.h"
#include "SinglePhotoViewDelegate.h"
#include "TaggingController.h"

#include <ActionTarget.h>
#include <Menu.h>
#include <MenuItem.h>

#include <QPointer>

class GridsShell;
class KXSinglePhotoView;

// The commands of a single-photo view: the targets of its three context menus (no face selected, an unnamed
// face selected, a named face selected) and of the buttons of its missing-original message, with their
// validation. It owns nothing; every action reads the view and the selection when it runs.
class GenericSinglePhotoDelegate : public platform::ActionTarget, public SinglePhotoViewDelegate
{
public:
    // The view is the photo mode's single view or the tagger (`which`), which it leaves for its mode's grid.
    GenericSinglePhotoDelegate(KXSinglePhotoView *singlePhotoView, MainViewSwitch::View which,
                               TaggingController *tagViewDelegate, GridsShell &shell);

    KXSinglePhotoView *singlePhotoView() const { return m_singlePhotoView; }
    TaggingController *tagViewDelegate() const { return m_tagViewDelegate; }
    void setTagViewDelegate(TaggingController *controller) { m_tagViewDelegate = controller; }

    // Makes the view's three context menus once.
    void buildMenus();

    void menuItemTagInfo();
    void menuItemAddNewTag();
    void menuItemUntagPhoto();
    void menuItemSetRating(int rating);
    void menuItemRotateClockwise();
    void menuItemRotateCounterClockwise();
    void menuItemExitFullSize() override;
    void menuItemLocateLostPhoto() override;
    void menuItemRemoveLostPhoto() override;
    void menuItemDeleteBox();
    void menuItemDeletePhoto() override;
    void deleteBoxes(const QList<BoxPtr> &boxes) override;
    void menuItemUntagBox();
    void menuItemShowRelated();
    void menuItemShowFile();

    // By the name the menus carry ("menuItemDeleteBox:"); the rating's value is the sender's tag.
    void perform(const QString &action, int senderTag = 0);
    bool validate(const QString &action) const;
    bool validateMenuItem(platform::MenuItem *item) override;

private:
    std::shared_ptr<platform::Menu> makeMenu(const QList<QPair<QString, QString>> &titledActions);

    QPointer<KXSinglePhotoView> m_singlePhotoView;
    MainViewSwitch::View m_which;
    TaggingController *m_tagViewDelegate;
    GridsShell &m_shell;
};
