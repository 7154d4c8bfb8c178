// The network half of KelDirector: HTTP requests with JSON handling, cached downloads and WebSockets.

#include <algorithm>
#include <cstring>

#include <sodium.h>

#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Base64.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/base/UrlEncode.h"
#include "engine/io/FileUtils.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Sprite.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"

namespace kel {

namespace {

// Copies the sorted map into the list of pairs that formEncode takes. The order in which the
// caller inserted the keys is lost: adding "b" then "a" still sends "a" first, so equal parameters
// give equal text.
std::string formPairs(const KelDirector::Params& params) {
    std::vector<std::pair<std::string, std::string>> fields(params.begin(), params.end());  // key order
    return engine::formEncode(fields);
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, strlen(prefix), prefix) == 0;
}

}  // namespace

// Installs one set of downloader handlers for all downloads. They tell tasks apart by id:
// liveDownloads and fileCallbacks describe file tasks, dataCallbacks the in-memory ones, and
// downloadOwners covers both. Every handler captures `this`, so the director must outlive the
// downloader's use of them.
void KelDirector::initNetwork() {
    engine::HttpClient::getInstance()->enableCookies(nullptr);
    downloader = engine::Downloader::create();
    downloader->setOnFileTaskSuccess([this](const engine::DownloadTask& task) {
        // The owner entry goes before the callback runs, so a callback that cancels its own owner
        // no longer finds this finished download.
        forgetDownload(task.id);
        auto it = std::find_if(liveDownloads.begin(), liveDownloads.end(),
                               [&](const engine::Downloader::TaskPtr& t) { return t->id == task.id; });
        // A task missing from liveDownloads was cancelled while it ran. Its file may be in the
        // cache by now, but there is nobody left to tell.
        if (it == liveDownloads.end()) {
            engine::log("download task invalid %p", static_cast<const void*>(&task));
            return;
        }
        engine::log("download file success %p", static_cast<const void*>(it->get()));
        liveDownloads.erase(it);
        auto cb = fileCallbacks.find(task.id);
        if (cb == fileCallbacks.end()) return;
        // The callback is moved to a local and its entry erased before the call, because the
        // callback may start or cancel downloads and so change this map.
        FileCallback callback = std::move(cb->second);
        fileCallbacks.erase(cb);  // releases what the callback holds once it has run
        if (callback) callback(task.storagePath);
    });
    downloader->setOnDataTaskSuccess(
        [this](const engine::DownloadTask& task, std::vector<unsigned char>& data) {
            forgetDownload(task.id);
            auto cb = dataCallbacks.find(task.id);
            if (cb == dataCallbacks.end()) return;
            DataCallback callback = std::move(cb->second);
            dataCallbacks.erase(cb);
            engine::log("downloadData success");
            if (callback) callback(data);
        });
    downloader->setOnTaskProgress([this](const engine::DownloadTask& task, int64_t, int64_t total, int64_t) {
        // File tasks have no entry in dataCallbacks, so only in-memory downloads log their
        // progress.
        if (dataCallbacks.count(task.id))
            engine::log("downloadData onTaskProgress %d", static_cast<int>(total));
    });
    downloader->setOnTaskError(
        [this](const engine::DownloadTask& task, int code, int, const std::string& message) {
            forgetDownload(task.id);
            // An empty storage path marks an in-memory task, which has no liveDownloads or
            // fileCallbacks entry to clean up. In both branches the caller's callback is discarded
            // without being called.
            if (task.storagePath.empty()) {
                dataCallbacks.erase(task.id);
                engine::log("downloadData onTaskError");
                return;
            }
            engine::log("downloadData onTaskError %d %s", code, message.c_str());
            liveDownloads.erase(
                std::remove_if(liveDownloads.begin(), liveDownloads.end(),
                               [&](const engine::Downloader::TaskPtr& t) { return t->id == task.id; }),
                liveDownloads.end());
            fileCallbacks.erase(task.id);  // a sprite waiting for the picture is let go
        });
}

// The reference to the downloader is dropped first, since its handlers look into the maps that are
// cleared below.
void KelDirector::releaseNetwork() {
    downloader.reset();
    pendingRequests.clear();
    liveDownloads.clear();
    downloadOwners.clear();
    fileCallbacks.clear();
    dataCallbacks.clear();
    socketCallbacks.clear();
    httpStatusCallbacks.clear();
}

void KelDirector::forgetDownload(unsigned long taskId) {
    downloadOwners.erase(taskId);
}

// ---- HTTP ----

std::string KelDirector::buildGetUrl(const std::string& url) const {
    // A URL with a scheme is used unchanged. Anything else is appended to the base as plain text
    // with no slash added, so base "x/" and "list" give "x/list", while base "x" would give
    // "xlist". Downloads resolve their URLs here too.
    if (startsWith(url, "http://") || startsWith(url, "https://")) return url;
    return httpBaseUrl + url;
}

// Common end of httpGet, httpPost and httpPut, which pass a finished URL and body. It files the
// callback under a fresh id and gives the client a small lambda that knows only that id. A reply
// is delivered if its id is still in pendingRequests when it arrives.
void KelDirector::sendRequest(engine::HttpRequest::Type type, const std::string& url, const std::string& body,
                              HttpCallback callback, void* tag) {
    auto request = engine::adopt(new engine::HttpRequest());
    request->setRequestType(type);
    request->setUrl(url);
    // A GET carries its parameters in the URL, so its body argument is ignored.
    if (type != engine::HttpRequest::Type::GET) request->setRequestData(body.data(), body.size());
    request->setUserData(tag);
    // The callback waits here, not in the request, so that cancelling releases it at once. Every reply
    // passes the id check, so none reaches an object that cancelled its requests.
    const unsigned long id = nextRequestId++;
    // The entry has to exist before send() below, as a reply without one is treated as cancelled.
    pendingRequests[id] = PendingRequest{tag, std::move(callback)};
    request->setResponseCallback([this, id, tag](engine::HttpClient* client, engine::HttpResponse* response) {
        auto it = pendingRequests.find(id);
        if (it == pendingRequests.end()) {
            engine::log("invalid target  %p", tag);
            return;
        }
        // The entry leaves the map before the callback runs. The callback may therefore send or
        // cancel requests freely, and getPendingRequestCount() no longer counts this one while it
        // runs.
        HttpCallback callback = std::move(it->second.callback);
        pendingRequests.erase(it);
        if (callback) callback(client, response);
    });
    // The body, which may hold passwords, is never logged.
    switch (type) {
        case engine::HttpRequest::Type::GET:
            engine::log("GET %s", url.c_str());
            break;
        case engine::HttpRequest::Type::POST:
            engine::log("POST %s", url.c_str());
            break;
        default:
            engine::log("PUT %s", url.c_str());
            break;
    }
    engine::HttpClient::getInstance()->send(request.get());
}

void KelDirector::httpGet(const std::string& url, const Params& params, HttpCallback callback, void* tag) {
    std::string full = buildGetUrl(url);
    // The "?" is added whenever there are parameters, so a caller that passes some must not have a
    // query in `url` already. For example "list" with a=1 and b=2 becomes "list?a=1&b=2".
    if (!params.empty()) full += "?" + formPairs(params);
    sendRequest(engine::HttpRequest::Type::GET, full, std::string(), std::move(callback), tag);
}

void KelDirector::httpPost(const std::string& url, const Params& params, HttpCallback callback, void* tag) {
    // The base URL is put in front without looking for a scheme, so `url` is given relative to it.
    // The parameters travel as the form-encoded body.
    sendRequest(engine::HttpRequest::Type::POST, httpBaseUrl + url, formPairs(params), std::move(callback),
                tag);
}

void KelDirector::httpPut(const std::string& url, const Params& params, HttpCallback callback, void* tag) {
    sendRequest(engine::HttpRequest::Type::PUT, httpBaseUrl + url, formPairs(params), std::move(callback),
                tag);
}

// Wraps a JSON callback as a plain HTTP one, so JSON requests share the tracking in sendRequest.
// Cancelling drops the whole wrapper, so a cancelled request does not trigger the status callback
// either. Requests made with a plain HttpCallback never consult httpStatusCallbacks.
KelDirector::HttpCallback KelDirector::jsonHandler(JsonCallback callback, bool logStatus) {
    return [this, callback, logStatus](engine::HttpClient*, engine::HttpResponse* response) {
        const int status = static_cast<int>(response->getResponseCode());
        auto handler = httpStatusCallbacks.find(status);
        if (handler != httpStatusCallbacks.end() && handler->second) {
            StatusCallback onStatus = handler->second;  // it may replace itself
            onStatus(status);
        }
        // Checked only after the status callback, which thus runs even for a request whose own
        // callback is empty.
        if (!callback) return;
        rapidjson::Document document;
        if (status != 200) {
            if (logStatus) engine::log("http status %d", status);
            callback(status, document);
            return;
        }
        const std::vector<char>& body = *response->getResponseData();
        // data() of an empty vector may be null, so an empty body is passed as a valid pointer
        // with length 0.
        if (!JsonUtil::parse(document, body.empty() ? "" : body.data(), body.size())) {
            rapidjson::Document empty;
            // The caller gets a fresh document, not the one left behind by the failed parse.
            callback(600, empty);
        } else if (document.IsObject() || document.IsArray()) {
            callback(200, document);
        } else {
            engine::log("invalid json object");
            // A body such as 42 or "ok" in quotes is valid JSON but ends up here. The parsed value
            // is still passed on with the 601.
            callback(601, document);
        }
    };
}

void KelDirector::httpGetJson(const std::string& url, const Params& params, JsonCallback callback,
                              void* tag) {
    // False keeps GET from logging statuses other than 200; the POST and PUT variants pass true.
    httpGet(url, params, jsonHandler(std::move(callback), false), tag);
}

void KelDirector::httpGetJson(const std::string& url, JsonCallback callback, void* tag) {
    httpGetJson(url, Params(), std::move(callback), tag);
}

void KelDirector::httpPostGetJson(const std::string& url, const Params& params, JsonCallback callback,
                                  void* tag) {
    httpPost(url, params, jsonHandler(std::move(callback), true), tag);
}

void KelDirector::httpPostGetJson(const std::string& url, JsonCallback callback, void* tag) {
    httpPostGetJson(url, Params(), std::move(callback), tag);
}

void KelDirector::httpPutGetJson(const std::string& url, const Params& params, JsonCallback callback,
                                 void* tag) {
    httpPut(url, params, jsonHandler(std::move(callback), true), tag);
}

// Walks pendingRequests and downloadOwners and removes what belongs to `tag`. Nothing is aborted
// in the client or the downloader: a late reply or finished file finds no entry and is merely
// logged. The moved-out callbacks are destroyed when the function returns, after both loops are
// done with their iterators.
void KelDirector::cancelHttpRequest(void* tag) {
    if (!tag) return;  // untagged requests are always delivered
    // Callbacks are moved out first and released last: releasing one may free objects that call in here.
    std::vector<HttpCallback> dropped;
    for (auto it = pendingRequests.begin(); it != pendingRequests.end();) {
        if (it->second.tag != tag) {
            ++it;
            continue;
        }
        dropped.push_back(std::move(it->second.callback));
        it = pendingRequests.erase(it);
    }
    std::vector<FileCallback> droppedFiles;
    std::vector<DataCallback> droppedData;
    for (auto it = downloadOwners.begin(); it != downloadOwners.end();) {
        if (it->second != tag) {
            ++it;
            continue;
        }
        const unsigned long taskId = it->first;
        // erase() returns the next entry, which keeps the loop valid; the id was copied beforehand
        // because the erased entry held it.
        it = downloadOwners.erase(it);
        // The task runs on, so a file still lands in the cache; its end reports "download task invalid".
        liveDownloads.erase(
            std::remove_if(liveDownloads.begin(), liveDownloads.end(),
                           [&](const engine::Downloader::TaskPtr& t) { return t->id == taskId; }),
            liveDownloads.end());
        auto file = fileCallbacks.find(taskId);
        if (file != fileCallbacks.end()) {
            droppedFiles.push_back(std::move(file->second));
            fileCallbacks.erase(file);
        }
        auto data = dataCallbacks.find(taskId);
        if (data != dataCallbacks.end()) {
            droppedData.push_back(std::move(data->second));
            dataCallbacks.erase(data);
        }
    }
}

void KelDirector::clearCookies() {
    engine::log("clear cookies");
    engine::HttpClient::getInstance()->clearCookies();
}

// Each status has one callback, and a new one replaces the old. Passing an empty function switches
// the status off again, as jsonHandler tests for it.
void KelDirector::setHttpStatusCallback(int status, StatusCallback callback) {
    httpStatusCallbacks[status] = std::move(callback);
}

// ---- downloads ----

namespace {

// A file task first writes "<name>.part-<task id>"; with the longest id that must still fit a file name.
constexpr size_t kMaxCacheName = 255 - sizeof(".part-") + 1 - 20;

// Gives 64 lowercase hex digits, two for each of the 32 digest bytes, high half first: the byte
// 0xAF becomes "af".
std::string sha256Hex(const std::string& text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace

std::string KelDirector::getDownloadCachePath(const std::string& url) const {
    // Base64 of the URL as given; "/" of its alphabet becomes "_" so that the name is one path component
    // (the alphabet has no "." either, so it can never climb out of the writable directory). A name too
    // long for the file system is the SHA-256 of the URL instead; its "-" keeps it apart from every Base64
    // name.
    std::string name = engine::base64Encode(url);
    std::replace(name.begin(), name.end(), '/', '_');
    // The limit works out at 255 - 7 + 1 - 20 = 229, as sizeof counts the terminating zero of
    // ".part-". A 171-byte URL encodes to 228 characters and keeps its Base64 name; from 172 bytes
    // on the 71-character hash name is used.
    if (name.size() > kMaxCacheName) name = "sha256-" + sha256Hex(url);
    return engine::FileUtils::getInstance()->getWritablePath() + name;
}

// Either answers from the cache or starts a task whose end is handled in initNetwork. With an
// empty URL the callback is never called.
void KelDirector::downloadFile(const std::string& url, FileCallback callback, void* owner) {
    if (url.empty()) {
        engine::log("downloadfile  empty url");
        return;
    }
    const std::string full = buildGetUrl(url);
    // The cache name comes from the URL as passed, not from `full`, so getDownloadCachePath(url)
    // gives callers the same path. A relative and an absolute spelling of one address are cached
    // separately.
    const std::string path = getDownloadCachePath(url);
    if (engine::FileUtils::getInstance()->isFileExist(path)) {
        // Callers must be ready for this immediate call; no task exists here, so there is nothing
        // for `owner` to cancel.
        if (callback) callback(path);
        return;
    }
    engine::log("downloadfile  save to  %s ", path.c_str());
    engine::Downloader::TaskPtr task = downloader->createDownloadFileTask(full, path);
    // The task id exists only once the task is created, so the bookkeeping follows. The success
    // handler needs both the liveDownloads entry and the callback entry, or the result is not
    // reported.
    liveDownloads.push_back(task);
    fileCallbacks[task->id] = std::move(callback);
    if (owner) downloadOwners[task->id] = owner;
    engine::log("create task %p", static_cast<const void*>(task.get()));
}

namespace {

// Shows the downloaded picture in the sprite and gives its size in `shown`. A file that is not a picture
// (a 2xx error page, say) is deleted, so that the next request fetches it again, and the sprite is left
// as it was: false, logged.
bool showPicture(engine::Sprite* sprite, const std::string& path, engine::Size& shown) {
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(path);
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        engine::log("downloadSprite: can't show %s", path.c_str());
        // Without the removal, isFileExist in downloadFile would keep serving the bad file and
        // never download it again.
        engine::FileUtils::getInstance()->removeFile(path);
        return false;
    }
    sprite->setTexture(texture);
    shown = sprite->getContentSize();
    // Sizes below one whole unit count as empty, which keeps the callers from dividing by zero.
    return static_cast<int>(shown.width) > 0 && static_cast<int>(shown.height) > 0;
}

}  // namespace

// Remembers the size the sprite has now, because setTexture may change it, and scales the new
// picture back to it. If the file is cached, all of this happens before the function returns.
void KelDirector::downloadSprite(const std::string& url, engine::Sprite* sprite, void* owner) {
    if (!sprite) return;
    // The size is cut to whole units, so 120.6 becomes 120.
    const float width = static_cast<float>(static_cast<int>(sprite->getContentSize().width));
    const float height = static_cast<float>(static_cast<int>(sprite->getContentSize().height));
    engine::RefPtr<engine::Sprite> keep(sprite);  // until the download ends
    downloadFile(
        url,
        [keep, width, height](const std::string& path) {
            engine::Size shown;
            if (!showPicture(keep.get(), path, shown)) return;
            // A remembered width of 100 and a picture 400 wide give a scale of 0.25. Both axes are
            // scaled separately, so the picture's proportions are not kept.
            keep->setScaleX(width / shown.width);
            keep->setScaleY(height / shown.height);
        },
        owner);
}

void KelDirector::downloadSprite(const std::string& url, engine::Sprite* sprite, const engine::Size& size,
                                 void* owner) {
    if (!sprite) return;
    engine::RefPtr<engine::Sprite> keep(sprite);
    downloadFile(
        url,
        [keep, size](const std::string& path) {
            engine::Size shown;
            if (!showPicture(keep.get(), path, shown)) return;
            // With `size` 50 x 50 and a picture of 200 x 100 the scales are 0.25 and 0.5: the
            // picture fills the size exactly, stretched if need be.
            keep->setScaleX(size.width / static_cast<float>(static_cast<int>(shown.width)));
            keep->setScaleY(size.height / static_cast<float>(static_cast<int>(shown.height)));
        },
        owner);
}

// Keeps nothing on disk, so each call fetches again. The bytes reach the callback through the data
// handler set in initNetwork; after an error the callback is dropped uncalled.
void KelDirector::downloadData(const std::string& url, DataCallback callback, void* owner) {
    const std::string full = buildGetUrl(url);
    engine::log("downloadData %s ", full.c_str());
    engine::Downloader::TaskPtr task = downloader->createDownloadDataTask(full);
    dataCallbacks[task->id] = std::move(callback);
    if (owner) downloadOwners[task->id] = owner;
}

// ---- WebSocket ----

engine::WebSocket* KelDirector::initWebsocket(const std::string& url,
                                              WebSocketCallback::StateCallback stateCallback,
                                              WebSocketCallback::MessageCallback messageCallback) {
    auto* ws = new engine::WebSocket();
    if (!ws->init(*this, url)) engine::log("init websocket error");
    // Socket events arrive at this object as the delegate and are matched to their callbacks by
    // the socket's address. The entry is made even if init failed, and it replaces one left by an
    // earlier socket at the same address.
    socketCallbacks[ws] = std::unique_ptr<WebSocketCallback>(
        new WebSocketCallback(std::move(stateCallback), std::move(messageCallback)));
    return ws;
}

// Reports 1 for open, 2 for closed and 3 for an error. The number is stored in the entry before
// the callback runs, so the callback already sees the new state; without a state callback nothing
// is stored.
void KelDirector::deliverState(engine::WebSocket* ws, int state) {
    auto it = socketCallbacks.find(ws);
    if (it == socketCallbacks.end() || !it->second->stateCallback) return;
    it->second->state = state;
    WebSocketCallback::StateCallback callback = it->second->stateCallback;  // the entry may be replaced
    callback(state, ws);
}

void KelDirector::onOpen(engine::WebSocket* ws) {
    deliverState(ws, 1);
}
void KelDirector::onClose(engine::WebSocket* ws) {
    deliverState(ws, 2);
}
void KelDirector::onError(engine::WebSocket* ws, const engine::WebSocket::ErrorCode&) {
    deliverState(ws, 3);
}

// Passes on messages that are JSON objects. Other messages are reported to the state callback as 4
// (not JSON) or 5 (JSON but no object). These two are not written to the stored state, since the
// connection itself has not changed.
void KelDirector::onMessage(engine::WebSocket* ws, const engine::WebSocket::Data& data) {
    auto it = socketCallbacks.find(ws);
    // Without a message callback the text is not even parsed, so states 4 and 5 are not reported
    // either.
    if (it == socketCallbacks.end() || !it->second->messageCallback) return;
    // Both callbacks are copied, so that a callback which replaces the socket's entry does not
    // destroy the function being run.
    WebSocketCallback::StateCallback state = it->second->stateCallback;
    WebSocketCallback::MessageCallback message = it->second->messageCallback;
    const std::string text(data.bytes, data.len);
    engine::log("%s", text.c_str());
    rapidjson::Document document;
    if (!JsonUtil::parse(document, text.c_str(), text.size())) {
        if (state) state(4, ws);
    } else if (document.IsObject()) {
        // Arrays are not accepted here, unlike in HTTP replies: a message [1,2] ends in state 5.
        message(document);
    } else {
        engine::log("invalid json object");
        if (state) state(5, ws);
    }
}

}  // namespace kel
