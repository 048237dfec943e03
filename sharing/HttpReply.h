#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class HttpFormRequest;

// A reply read from a connection: the request it answers (the same object that was sent), the status
// code and the body.
struct HttpReply
{
    std::shared_ptr<HttpFormRequest> request;
    int code = 0;
    QByteArray body;

    QString contentString() const { return QString::fromUtf8(body); }
};
