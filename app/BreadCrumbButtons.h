#pragma once

class KXBreadCrumbView;
class MenuCommands;

// Connects the breadcrumb bar's buttons to what they do. The slideshow, full-screen, face-box and rotate
// buttons send the menu bar's commands; the trash, previous and next buttons ask the bar, which knows what
// they mean in the view it shows; the empty-trash button empties the trash.
class BreadCrumbButtons
{
public:
    static void wire(KXBreadCrumbView &bar, MenuCommands &commands);
};
