/*
 * Gives the breadcrumb bar's buttons their actions, which refer to the bar and the command object
 * without owning them, so both must live as long as the buttons can be clicked.
 */
#include "BreadCrumbButtons.h"

#include "MenuCommands.h"

#include <KXBreadCrumbView.h>
#include <KXButton.h>

void BreadCrumbButtons::wire(KXBreadCrumbView &bar, MenuCommands &commands)
{
    const KXBreadCrumbView::Controls &controls = bar.controls();
    // The play and full-screen buttons stay pressed while their mode runs; the commands turn them back.
    commands.setBreadCrumbButtons(qobject_cast<platform::Button *>(controls.fullScreenButton),
                                  qobject_cast<platform::Button *>(controls.playSlideShowButton));
    const auto send = [&commands](platform::View *view, MenuCommand command) {
        // The cast gives null for an absent control or one that is not a platform::Button, and
        // that control is then left without an action.
        if (auto *button = qobject_cast<platform::Button *>(view))
            button->setAction([&commands, command, button](platform::Control *) {
                commands.perform(command, MenuSender::fromButton(button));
            });
    };
    send(controls.playSlideShowButton, MenuCommand::Play);
    send(controls.fullScreenButton, MenuCommand::FullScreen);
    send(controls.showFacesButton, MenuCommand::FaceBoxes);
    send(controls.rotateButton, MenuCommand::RotateCounterClockwise);
    send(controls.emptyTrashButton, MenuCommand::EmptyTrash);
    // The bar is captured as a pointer copied by value, because the stored actions outlive this
    // function; the member pointer picks which of the bar's methods runs.
    const auto ask = [bar = &bar](platform::View *view, void (KXBreadCrumbView::*action)()) {
        if (auto *button = qobject_cast<platform::Button *>(view))
            button->setAction([bar, action](platform::Control *) { (bar->*action)(); });
    };
    ask(controls.trashButton, &KXBreadCrumbView::trashClicked);
    ask(controls.leftButton, &KXBreadCrumbView::leftClicked);
    ask(controls.rightButton, &KXBreadCrumbView::rightClicked);
}
