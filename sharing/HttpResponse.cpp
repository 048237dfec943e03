/*
 * Stores shared ownership of a reply and of its request.
 */
#include "HttpResponse.h"

HttpResponse::HttpResponse(const std::shared_ptr<HttpReply> &response, const std::shared_ptr<HttpRequest> &request)
    : m_response(response)
    , m_request(request)
{ }
