// Event detection for photos imported from folders.
#include "ObjectManager.h"

#include "Dates.h"
#include "EventGaps.h"

#include <algorithm>

// The library's event for undated photos: the one named "Need Dates" whose date was never set and that does
// not come from iPhoto. Detected events also keep the distant past as their date, so the date alone cannot
// single it out.
EventPtr ObjectManager::needDatesEvent() const
{
    for (const EventPtr &event : m_events)
        if (event && event->name() == NeedDatesEventName && platform::isDistantPast(event->date())
            && !event->comesFromIPhotoRoll())
            return event;
    return nullptr;
}

void ObjectManager::detectEventsForPhotos(const QList<double> &photoIds)
{
    QList<EventPtr> made;
    EventPtr undated = needDatesEvent();
    if (!undated) {
        undated = Event::createWithName(NeedDatesEventName);
        made.append(undated);
    }
    PhotoList photos = photosForIds(photoIds);
    photos.removeAll(nullptr);
    std::stable_sort(photos.begin(), photos.end(),
                     [](const PhotoPtr &a, const PhotoPtr &b) { return a->compareByDate(*b) < 0; });
    PhotoList dated;
    QList<double> seconds;
    for (const PhotoPtr &photo : photos) {
        const QDateTime created = photo->dateCreated();
        if (!created.isValid() || platform::isDistantPast(created)) {
            undated->addPhoto(photo);
        } else {
            dated.append(photo);
            seconds.append(platform::secondsSince1970(created));
        }
    }
    const QList<bool> starts = EventGaps::eventStarts(seconds);
    qsizetype position = made.size();
    for (qsizetype i = 0; i < dated.size(); ++i) {
        if (made.size() <= position) {
            made.append(Event::createWithPhoto(dated[i]));
        } else if (starts[i]) {
            ++position;
            made.append(Event::createWithPhoto(dated[i]));
        } else {
            made[position]->addPhoto(dated[i]);
        }
    }
    for (const EventPtr &event : std::as_const(made))
        // A new "Need Dates" event joins the library only with photos in it.
        if (event != undated || !event->photos().isEmpty())
            addEventToLibrary(event);
}
