#pragma once

#include <Box.h>

#include <QList>

// What a single-photo view hands to its controller: leaving the view for its grid, the buttons of the
// missing-original message, the Delete command and the faces deleted on the view. A view without a delegate
// does nothing for them.
class SinglePhotoViewDelegate
{
public:
    virtual ~SinglePhotoViewDelegate() = default;

    virtual void menuItemExitFullSize() { }
    virtual void menuItemLocateLostPhoto() { }
    virtual void menuItemRemoveLostPhoto() { }
    virtual void menuItemDeletePhoto() { }
    // Faces deleted on the view, with a box's delete control or the Delete key, leave their photos.
    virtual void deleteBoxes(const QList<BoxPtr> &boxes) { (void)boxes; }
};
