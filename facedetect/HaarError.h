#pragma once

#include <QString>

// A failure of the detector's own functions, reported the way OpenCV reports its errors: a status code
// (OpenCV's cv::Error codes), the reporting function, a message and the source location. A function that
// reports one gives up and answers no result; the caller decides what that means (the face detector hands
// on an empty list and the program goes on).
struct HaarError
{
    int status = 0; // 0: no failure
    QString function;
    QString message;
    QString file;
    int line = 0;

    bool failed() const { return status != 0; }
    QString toString() const;
};

// Records the failure in *error (when given). Only the first failure is kept: it is the cause.
void reportHaarError(HaarError *error, int status, const char *function, const QString &message, int line);

#define KX_HAAR_ERROR(error, status, function, message) reportHaarError(error, status, function, message, __LINE__)
