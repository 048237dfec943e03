#pragma once

#include <MovieJobProtocol.h>
#include <Slideshow.h>

#include <QStringList>
#include <QVariantMap>

#include <memory>

// A job as the program sends it: the pictures each shown for `seconds` with one-second transitions.
inline QVariantMap movieJob(const QString &movie, const QStringList &pictures, int device, float seconds = 1.0f)
{
    MovieJobProtocol::MovieJob job;
    job.filename = movie;
    job.slideshow = std::make_shared<Slideshow>();
    job.slideshow->setDisplayLength(seconds);
    job.slideshow->setTransitionLength(1.0f);
    job.photoFilenames = pictures;
    job.device = device;
    return MovieJobProtocol::jobUserInfo(job);
}
