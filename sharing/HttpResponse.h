#pragma once

#include <memory>

class HttpRequest;
struct HttpReply;

// A reply paired with the request that asked for it; it keeps both alive.
class HttpResponse
{
public:
    HttpResponse(const std::shared_ptr<HttpReply> &response, const std::shared_ptr<HttpRequest> &request);
    virtual ~HttpResponse() = default;

    std::shared_ptr<HttpReply> response() const { return m_response; }
    std::shared_ptr<HttpRequest> request() const { return m_request; }

private:
    std::shared_ptr<HttpReply> m_response;
    std::shared_ptr<HttpRequest> m_request;
};
