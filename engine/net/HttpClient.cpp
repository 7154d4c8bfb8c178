#include "engine/net/HttpClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/net/CurlWorker.h"

namespace engine {

// ---- HttpRequest / HttpResponse ----

HttpRequest* HttpRequest::create() {
    auto* r = new HttpRequest();
    r->autorelease();
    return r;
}

const char* HttpRequest::getRequestTypeName() const {
    switch (m_type) {
        case Type::GET:
            return "GET";
        case Type::POST:
            return "POST";
        case Type::PUT:
            return "PUT";
    }
    return "GET";
}

// The response holds its own reference, released in the destructor, so the request stays valid as
// long as the response does. A null request is accepted.
HttpResponse::HttpResponse(HttpRequest* request) : m_request(request) {
    if (m_request) m_request->retain();
}

HttpResponse::~HttpResponse() {
    if (m_request) m_request->release();
}

// Scans the raw header block line by line and returns the value of the first match, ignoring case.
// For "Content-Length: 42\r\n" and the name "content-length" the colon is at 14, the value starts
// at 16 and the trailing '\r' is cut, which gives "42". A missing header and one without a value
// both give an empty string.
std::string HttpResponse::getHeader(const std::string& name) const {
    std::string all(m_headers.begin(), m_headers.end());
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(pos, end - pos);
        pos = end + 1;
        size_t colon = line.find(':');
        // Comparing the colon's position with the length of the name rules out partial matches:
        // "Content" doesn't find "Content-Type". Lines without a colon, such as the status line,
        // are skipped.
        if (colon == std::string::npos || colon != name.size()) continue;
        if (strncasecmp(line.c_str(), name.c_str(), colon) != 0) continue;
        size_t v = colon + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
            ++v;
        size_t e = line.size();
        while (e > v && (line[e - 1] == '\r' || line[e - 1] == ' '))
            --e;
        return line.substr(v, e - v);
    }
    return std::string();
}

// ---- HttpClient ----

namespace {

// Client-wide settings: they survive destroyInstance() and every new instance applies them.
struct Settings {
    bool cookies = false;
    std::string cookieFile;
    int connectTimeout = 30;
    int readTimeout = 60;
    std::string caFile;
};
Settings& settings() {
    static Settings s;
    return s;
}

HttpClient* g_instance = nullptr;

// What the worker hands back to the main thread for one request.
struct Result {
    bool succeed = false;
    long code = HttpResponse::kStatusTransportError;
    std::vector<char> body;
    std::vector<char> headers;
    std::string error;
    bool bodyCut = false;
};

// Per-transfer buffers, owned by the worker while the transfer runs.
struct Transfer {
    std::vector<char> body;
    size_t maxBody = 0;  // 0: no limit
    bool bodyCut = false;
    std::vector<char> headers;
    // curl uses this list without copying it, so it has to last as long as the transfer.
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    ~Transfer() { curl_slist_free_all(headerList); }
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // curl hands over decoded bytes: the limit holds however well the body was compressed.
    if (t->maxBody && n > t->maxBody - t->body.size()) {
        t->body.insert(t->body.end(), data, data + (t->maxBody - t->body.size()));
        t->bodyCut = true;
        return 0;  // anything but n stops the transfer
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // A new status line starts a new answer (after "100 Continue"): keep only the final one's headers.
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->headers.clear();
    t->headers.insert(t->headers.end(), data, data + n);
    return n;
}

// Writes `text` to `path` through a temporary file with mode 0600, then renames it into place.
bool writePrivateFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    // The mode given to open() counts only when the file is created; the fchmod() that follows
    // also narrows a temporary file left over from an earlier run.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    size_t off = 0;
    bool ok = true;
    while (off < text.size()) {
        // write() may take only part of the text, so the loop goes on from the new offset.
        ssize_t w = ::write(fd, text.data() + off, text.size() - off);
        if (w <= 0) {
            ok = false;
            break;
        }
        off += static_cast<size_t>(w);
    }
    // Some file systems report a failed write only on close, so this too keeps the old file from
    // being replaced.
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

struct HttpClient::Impl {
    // Main-thread state that outlives the client while answers are still queued.
    struct Shared {
        // Set to null when the client goes away; callbacks delivered later receive that null.
        HttpClient* owner = nullptr;
        // Holds a reference to each request until its answer is delivered, so the caller may let
        // go of it after send().
        std::unordered_map<unsigned long, RefPtr<HttpRequest>> pending;
        unsigned long nextId = 1;
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    CURLSH* share = nullptr;
    // The share (the cookie jar) is used by the worker's transfers while the main thread attaches new
    // handles to it (send()): curl guards the jar and the share's count of attached handles with these
    // locks. Without them an attach racing a detach could lose a count, and the share then stayed "in
    // use" for ever and was never freed; two threads could also touch the jar at once.
    std::mutex shareLocks[CURL_LOCK_DATA_LAST];
    static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* impl) {
        static_cast<Impl*>(impl)->shareLocks[data].lock();
    }
    static void unlockShare(CURL*, curl_lock_data data, void* impl) {
        static_cast<Impl*>(impl)->shareLocks[data].unlock();
    }
    // Worker-only: where the jar is saved and what was saved last.
    std::string jarPath;
    std::string savedJar;
    bool jarSaveFailed = false;
    std::unique_ptr<net_detail::CurlWorker> worker;

    Impl() {
        net_detail::ensureCurlGlobalInit();
        worker.reset(new net_detail::CurlWorker());
    }

    ~Impl() {
        shared->owner = nullptr;
        // Stopping the worker waits for its thread, whose callbacks still use this Impl and its
        // share. The share can be cleaned up only after that, since curl refuses to free one that
        // is in use.
        worker.reset();  // aborts what is in flight; those answers are already queued for the main thread
        if (share) curl_share_cleanup(share);
    }

    void applyCookies() {
        const Settings& s = settings();
        if (!s.cookies) return;
        if (!share) {
            share = curl_share_init();
            curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lockShare);
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlockShare);
            curl_share_setopt(share, CURLSHOPT_USERDATA, this);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
        std::string path = s.cookieFile;
        CURLSH* sh = share;
        worker->post([this, path, sh] {
            jarPath = path;
            CURL* easy = curl_easy_init();
            if (!easy) return;
            curl_easy_setopt(easy, CURLOPT_SHARE, sh);
            curl_easy_setopt(easy, CURLOPT_COOKIEFILE, path.c_str());
            curl_easy_setopt(easy, CURLOPT_COOKIELIST, "RELOAD");
            savedJar = currentJar(easy);
            curl_easy_cleanup(easy);
        });
    }

    void clearCookies() {
        const std::string path = settings().cookieFile;
        CURLSH* sh = share;
        // On the worker, before any transfer submitted after this call starts.
        worker->post([this, path, sh] {
            // Without a share this client holds no cookies in memory, and only the file is left to
            // remove.
            if (sh) {
                if (CURL* easy = curl_easy_init()) {
                    curl_easy_setopt(easy, CURLOPT_SHARE, sh);
                    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing loaded
                    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
                    // The emptied jar becomes the saved state, so the deleted file isn't written
                    // again until a transfer brings in a cookie.
                    savedJar = currentJar(easy);
                    curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
                    curl_easy_cleanup(easy);
                }
            }
            if (!path.empty()) ::unlink(path.c_str());
        });
    }

    // Renders the cookies as text, one per line under a fixed heading. The result doubles as file
    // content and as the value that saveJar() compares to detect a change. curl hands over
    // ownership of the list, hence the free.
    static std::string currentJar(CURL* easy) {
        curl_slist* list = nullptr;
        std::string text = "# Netscape HTTP Cookie File\n";
        if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
            for (curl_slist* l = list; l; l = l->next) {
                text += l->data;
                text += '\n';
            }
        }
        curl_slist_free_all(list);
        return text;
    }

    // Worker thread: saves the jar when this transfer changed it.
    void saveJar(CURL* easy) {
        if (jarPath.empty()) return;
        std::string jar = currentJar(easy);
        if (jar == savedJar) return;
        if (writePrivateFile(jarPath, jar)) {
            // Updated only after a successful write, so a failed save is tried again after the
            // next successful transfer with cookies.
            savedJar = jar;
            jarSaveFailed = false;
        } else if (!jarSaveFailed) {
            // Once per failing stretch (a full or read-only disk fails every save); the old file stays whole.
            jarSaveFailed = true;
            log("HttpClient: can't save the cookies to %s, the login lasts for this run only",
                jarPath.c_str());
        }
    }

    void send(HttpRequest* request) {
        if (!request) return;
        const unsigned long id = shared->nextId++;
        shared->pending.emplace(id, RefPtr<HttpRequest>(request));

        CURL* easy = curl_easy_init();
        if (!easy) {
            Result r;
            r.error = "curl_easy_init failed";
            post(id, std::move(r));
            return;
        }
        const Settings& s = settings();
        auto* t = new Transfer();
        t->maxBody = request->getMaxResponseSize();
        curl_easy_setopt(easy, CURLOPT_URL, request->getUrl().c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, writeHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!s.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, s.caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeout));
        // The read time-out: fewer than 1 byte per second for that long aborts the transfer.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.readTimeout));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
        const std::vector<char>& data = request->getRequestData();
        switch (request->getRequestType()) {
            case HttpRequest::Type::GET:
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
                break;
            case HttpRequest::Type::PUT:
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
                // fall through: the body goes the same way as a POST body
            case HttpRequest::Type::POST:
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size()));
                curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, data.empty() ? "" : data.data());
                break;
        }
        if (s.cookies && share) {
            curl_easy_setopt(easy, CURLOPT_SHARE, share);
            curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, jar in the share
        }
        const bool cookies = s.cookies && share;
        worker->submit(easy, [this, id, t, cookies](CURL* e, CURLcode rc) {
            Result r;
            if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && t->bodyCut)) {
                long code = 0;
                curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
                r.succeed = true;
                r.code = code;
                r.bodyCut = t->bodyCut;
            } else {
                r.code = rc == CURLE_OPERATION_TIMEDOUT ? HttpResponse::kStatusTimeout
                                                        : HttpResponse::kStatusTransportError;
                r.error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(rc);
                if (rc == CURLE_ABORTED_BY_CALLBACK) r.error = "request aborted: HTTP client destroyed";
            }
            r.body.swap(t->body);
            r.headers.swap(t->headers);
            if (cookies && rc == CURLE_OK) saveJar(e);
            curl_easy_setopt(e, CURLOPT_SHARE, nullptr);
            delete t;
            post(id, std::move(r));
        });
    }

    // Any thread: queues the delivery of one answer on the main thread.
    void post(unsigned long id, Result&& result) {
        std::shared_ptr<Shared> sh = shared;
        auto res = std::make_shared<Result>(std::move(result));
        scheduler->performFunctionInMainThread([sh, id, res] {
            auto it = sh->pending.find(id);
            if (it == sh->pending.end()) return;
            RefPtr<HttpRequest> request = std::move(it->second);
            sh->pending.erase(it);
            auto response = adopt(new HttpResponse(request.get()));
            response->setSucceed(res->succeed);
            response->setResponseCode(res->code);
            response->setResponseData(std::move(res->body));
            response->setResponseHeader(std::move(res->headers));
            response->setErrorBuffer(res->error);
            if (res->bodyCut) {
                response->setBodyCut(true);
                log("HttpClient: the answer of %s is over %zu bytes; the transfer stopped there",
                    request->getUrl().c_str(), request->getMaxResponseSize());
            }
            if (const auto& cb = request->getResponseCallback()) {
                HttpResponseCallback callback = cb;  // the callback may destroy the client
                callback(sh->owner, response.get());
            }
        });
    }
};

HttpClient* HttpClient::getInstance() {
    if (!g_instance) g_instance = new HttpClient();
    return g_instance;
}

// Waits for the worker thread to stop. Unfinished requests still get their callbacks later, as
// aborted and with a null client. The global is cleared first, so the next getInstance() builds a
// new client.
void HttpClient::destroyInstance() {
    HttpClient* c = g_instance;
    g_instance = nullptr;
    delete c;
}

HttpClient::HttpClient() : m_impl(new Impl()) {
    // The owner isn't known while Impl is being built, so it is filled in here. Cookies enabled on
    // an earlier client are then taken up by this one.
    m_impl->shared->owner = this;
    m_impl->applyCookies();
}

HttpClient::~HttpClient() = default;

void HttpClient::enableCookies(const char* cookieFile) {
    Settings& s = settings();
    s.cookies = true;
    // A null or empty name selects "cookies.txt" in the writable directory.
    s.cookieFile = (cookieFile && *cookieFile) ? std::string(cookieFile)
                                               : FileUtils::getInstance()->getWritablePath() + "cookies.txt";
    m_impl->applyCookies();
}

void HttpClient::clearCookies() {
    m_impl->clearCookies();
}

bool HttpClient::isCookiesEnabled() const {
    return settings().cookies;
}
const std::string& HttpClient::getCookieFilename() const {
    return settings().cookieFile;
}
// Takes effect with the next send(), which reads the settings for each request; transfers already
// submitted keep their old limits. The read time-out and the CA file work the same way.
void HttpClient::setTimeoutForConnect(int seconds) {
    settings().connectTimeout = seconds;
}
int HttpClient::getTimeoutForConnect() const {
    return settings().connectTimeout;
}
void HttpClient::setTimeoutForRead(int seconds) {
    settings().readTimeout = seconds;
}
int HttpClient::getTimeoutForRead() const {
    return settings().readTimeout;
}
void HttpClient::setSslCaFile(const std::string& path) {
    settings().caFile = path;
}
void HttpClient::send(HttpRequest* request) {
    m_impl->send(request);
}
// Counts requests whose answer hasn't been delivered yet, including those that have finished on
// the worker and are waiting for the main thread.
size_t HttpClient::pendingCount() const {
    return m_impl->shared->pending.size();
}

}  // namespace engine
