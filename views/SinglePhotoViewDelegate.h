#pragma once

// What a single-photo view hands to its controller: leaving the view for its grid, the buttons of the
// missing-original message and the Delete command. A view without a delegate does nothing for them.
class SinglePhotoViewDelegate
{
public:
    virtual ~SinglePhotoViewDelegate() = default;

    virtual void menuItemExitFullSize() { }
    virtual void menuItemLocateLostPhoto() { }
    virtual void menuItemRemoveLostPhoto() { }
    virtual void menuItemDeletePhoto() { }
};
