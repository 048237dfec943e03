#pragma once

// What a single-photo view hands to its controller: the buttons of the missing-original message and the
// Delete command. A view without a delegate does nothing for them.
class SinglePhotoViewDelegate
{
public:
    virtual ~SinglePhotoViewDelegate() = default;

    virtual void menuItemLocateLostPhoto() { }
    virtual void menuItemRemoveLostPhoto() { }
    virtual void menuItemDeletePhoto() { }
};
