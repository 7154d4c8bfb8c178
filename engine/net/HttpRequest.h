#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

using HttpResponseCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

// One HTTP request: URL, method, form body, response callback and an untyped user-data tag.
// Created, sent and answered on the main thread only (the reference count is not thread-safe).
class HttpRequest : public Ref {
  public:
    enum class Type { GET, POST, PUT };

    HttpRequest() = default;
    static HttpRequest* create();  // autoreleased

    void setRequestType(Type type) { m_type = type; }
    Type getRequestType() const { return m_type; }
    const char* getRequestTypeName() const;
    void setUrl(const std::string& url) { m_url = url; }
    const std::string& getUrl() const { return m_url; }
    // The body is sent with the content type "application/x-www-form-urlencoded" (POST and PUT).
    void setRequestData(const char* data, size_t length) { m_data.assign(data, data + length); }
    const std::vector<char>& getRequestData() const { return m_data; }
    void setResponseCallback(HttpResponseCallback callback) { m_callback = std::move(callback); }
    const HttpResponseCallback& getResponseCallback() const { return m_callback; }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }
    // The most body bytes the answer may bring, counted after content decoding (a small gzip body can
    // unpack to gigabytes); 0, the default, sets no limit. Past it the transfer stops, and the answer keeps
    // its status and the first `bytes` of the body and says it was cut (HttpResponse::isBodyCut).
    void setMaxResponseSize(size_t bytes) { m_maxResponseSize = bytes; }
    size_t getMaxResponseSize() const { return m_maxResponseSize; }

  private:
    Type m_type = Type::GET;
    std::string m_url;
    std::vector<char> m_data;
    HttpResponseCallback m_callback;
    void* m_userData = nullptr;
    std::string m_tag;
    size_t m_maxResponseSize = 0;
};

// The answer to one request, handed to the response callback on the main thread.
class HttpResponse : public Ref {
  public:
    // Status codes of the client's own, never sent by a server (HTTP statuses are 100..599):
    // the request never got an HTTP answer (refused or reset connection, unknown host, TLS or certificate
    // failure, malformed reply, client destroyed while the request was in flight) ...
    static constexpr long kStatusTransportError = -1;
    // ... or the connect or read time-out passed.
    static constexpr long kStatusTimeout = -2;

    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return m_request; }
    // true only when an HTTP answer arrived (any status); false on a transport failure or time-out.
    bool isSucceed() const { return m_succeed; }
    long getResponseCode() const { return m_code; }
    std::vector<char>* getResponseData() { return &m_data; }
    const std::vector<char>& getResponseData() const { return m_data; }
    std::string getResponseDataString() const { return std::string(m_data.begin(), m_data.end()); }
    // Raw header lines of the final answer, as received ("Name: value\r\n" each, status line first).
    const std::vector<char>& getResponseHeader() const { return m_headers; }
    // Value of the first header with that name (case-insensitive), "" when absent.
    std::string getHeader(const std::string& name) const;
    const std::string& getErrorBuffer() const { return m_error; }
    // True when the body went past the request's maximum size: the transfer stopped there and the body
    // holds only its first bytes.
    bool isBodyCut() const { return m_bodyCut; }
    void setBodyCut(bool cut) { m_bodyCut = cut; }

    void setSucceed(bool v) { m_succeed = v; }
    void setResponseCode(long code) { m_code = code; }
    void setResponseData(std::vector<char> data) { m_data = std::move(data); }
    void setResponseHeader(std::vector<char> headers) { m_headers = std::move(headers); }
    void setErrorBuffer(const std::string& error) { m_error = error; }

  private:
    HttpRequest* m_request;
    bool m_succeed = false;
    long m_code = 0;
    std::vector<char> m_data;
    std::vector<char> m_headers;
    std::string m_error;
    bool m_bodyCut = false;
};

}  // namespace engine
