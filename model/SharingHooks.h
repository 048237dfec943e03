#pragma once

#include <Seam.h>

#include <memory>

class Photo;
class Tag;

// What the library tells the sharing manager about auto-shared tags and photos. The sharing subsystem
// installs its manager at start-up; the library never creates it (its first use reads a file and starts
// timers), so nothing here runs while an archive is decoded.
class SharingHooks : public platform::Seam<SharingHooks, platform::SeamPolicy::Optional>
{
public:
    virtual ~SharingHooks() = default;

    // With embargo: the tag waits in the embargo set until its modification date is old enough.
    virtual void autoshareTag(const std::shared_ptr<Tag> &tag, bool embargo) { (void)tag, (void)embargo; }
    virtual void cancelAutoshareTag(const std::shared_ptr<Tag> &tag) { (void)tag; }
    virtual void autosharePhoto(const std::shared_ptr<Photo> &photo, bool embargo) { (void)photo, (void)embargo; }
    virtual void cancelAutosharePhoto(const std::shared_ptr<Photo> &photo) { (void)photo; }

    static constexpr const char *SeamName = "the sharing manager (SharingHooks)";
};
