#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// clang-format off
// ---- network ----
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <rapidjson/document.h>

#include "engine/net/Downloader.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/WebSocket.h"
#include "framework/WebSocketCallback.h"

namespace engine {
class Sprite;
}
// ---- end network ----
// clang-format on

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace kel {

// Turns layout files into scenes, dialogs and child nodes, plays sounds, and (KelDirectorNet.cpp) performs
// the HTTP requests, downloads and WebSocket connections. A process-wide singleton, never destroyed.
// clang-format off
class KelDirector : public engine::Ref
    // ---- network ----
    , public engine::WebSocket::Delegate
    // ---- end network ----
{
    // clang-format on
  public:
    static KelDirector* getInstance();

    // Reads the layout, attaches its controllers and starts its auto-play animations. Null (with the log
    // line "can't find kel file %s ") when the layout cannot be read.
    static engine::Node* load(engine::Ref* owner, const std::string& path, void* userData);

    engine::Scene* runScene(const std::string& path);
    engine::Scene* replaceScene(const std::string& path, std::string transition, float duration);
    engine::Scene* pushScene(const std::string& path, std::string transition, float duration);
    engine::Node* addNode(engine::Node* parent, const std::string& path, void* userData);
    // A transition of the named kind (exact, case-sensitive) into `scene`, or `scene` itself.
    static engine::Scene* getTransitionScene(std::string name, float duration, engine::Scene* scene);
    // Makes `node` modal; `rect` is in the node's own coordinates (all zero: its bounding box).
    static void enableDialogMode(engine::Node* node, engine::Rect rect, bool closeOnTouchOutside);

    void setEffectsVolume(int volume);
    int getEffectsVolume();
    void setMusicVolume(int volume);
    int getMusicVolume();
    void playEffect(const std::string& path, bool loop = false);
    void playMusic(const std::string& path, bool loop = false);
    void stopMusic();
    int getMusicId() const { return musicId; }

    // clang-format off
    // ---- network ----
    // clang-format on
    // Network half (KelDirectorNet.cpp). Every callback runs on the main thread.
    using Params = std::map<std::string, std::string>;  // form pairs, sent in key order
    using HttpCallback = engine::HttpResponseCallback;
    // Result code (200, 600, 601 or the HTTP status, see httpGetJson) and the document.
    using JsonCallback = std::function<void(int code, rapidjson::Document& document)>;
    using StatusCallback = std::function<void(int status)>;
    using FileCallback = std::function<void(const std::string& path)>;
    using DataCallback = std::function<void(std::vector<unsigned char>& data)>;

    // Put in front of relative HTTP and download URLs.
    void setHttpBaseUrl(const std::string& url) { httpBaseUrl = url; }
    const std::string& getHttpBaseUrl() const { return httpBaseUrl; }

    // `tag` (the caller, usually `this`) or null. Each request is tracked under its tag until its reply has
    // been delivered or the tag is cancelled; replies of untagged requests are always delivered.
    void httpGet(const std::string& url, const Params& params, HttpCallback callback, void* tag);
    void httpPost(const std::string& url, const Params& params, HttpCallback callback, void* tag);
    void httpPut(const std::string& url, const Params& params, HttpCallback callback, void* tag);
    // JSON replies: 200 when HTTP 200 brings an object or array, 600 when the body is not JSON, 601 when it
    // is JSON but neither, else the HTTP status (or the client's own negative code) with an empty document.
    void httpGetJson(const std::string& url, const Params& params, JsonCallback callback, void* tag);
    void httpGetJson(const std::string& url, JsonCallback callback, void* tag);
    void httpPostGetJson(const std::string& url, const Params& params, JsonCallback callback, void* tag);
    void httpPostGetJson(const std::string& url, JsonCallback callback, void* tag);
    void httpPutGetJson(const std::string& url, const Params& params, JsonCallback callback, void* tag);
    // Drops the replies of every request and download that `tag` has sent so far (and releases their
    // callbacks now); what the tag sends afterwards is delivered again.
    void cancelHttpRequest(void* tag);
    // Requests sent and neither answered nor cancelled yet.
    size_t getPendingRequestCount() const { return pendingRequests.size(); }
    // Runs before the caller's own callback for every JSON reply with that status.
    void setHttpStatusCallback(int status, StatusCallback callback);
    // Forgets every cookie (the login session), in memory and in the stored jar.
    void clearCookies();

    // Downloads once into the writable directory (reused across runs) and reports the local path; when the
    // file is already there, the callback runs before downloadFile returns. Failures are only logged.
    // `owner` (usually `this`) or null: cancelHttpRequest(owner) drops the callback.
    void downloadFile(const std::string& url, FileCallback callback, void* owner = nullptr);
    // Shows the downloaded image in the sprite at the sprite's present size, or scaled to `size`. The
    // sprite is kept alive until the download ends; a file that is no picture is deleted from the cache
    // and leaves the sprite as it was.
    void downloadSprite(const std::string& url, engine::Sprite* sprite, void* owner = nullptr);
    void downloadSprite(const std::string& url, engine::Sprite* sprite, const engine::Size& size,
                        void* owner = nullptr);
    void downloadData(const std::string& url, DataCallback callback, void* owner = nullptr);
    // Local cache path of a download URL (as the caller passes it).
    std::string getDownloadCachePath(const std::string& url) const;

    // A new socket, already connecting (or, when the URL is unusable, one that never reports anything).
    // The caller owns it: it closes and deletes it.
    engine::WebSocket* initWebsocket(const std::string& url, WebSocketCallback::StateCallback stateCallback,
                                     WebSocketCallback::MessageCallback messageCallback);

    // engine::WebSocket::Delegate
    void onOpen(engine::WebSocket* ws) override;
    void onMessage(engine::WebSocket* ws, const engine::WebSocket::Data& data) override;
    void onClose(engine::WebSocket* ws) override;
    void onError(engine::WebSocket* ws, const engine::WebSocket::ErrorCode& error) override;

  private:
    void sendRequest(engine::HttpRequest::Type type, const std::string& url, const std::string& body,
                     HttpCallback callback, void* tag);
    HttpCallback jsonHandler(JsonCallback callback, bool logStatus);
    std::string buildGetUrl(const std::string& url) const;
    void deliverState(engine::WebSocket* ws, int state);

    void forgetDownload(unsigned long taskId);

    std::string httpBaseUrl;
    // Requests whose replies are still wanted, by request id. An entry leaves on delivery or when its tag
    // is cancelled, so a new object at the address of a cancelled one never receives the old replies.
    struct PendingRequest {
        const void* tag;  // null: never cancelled
        HttpCallback callback;
    };
    std::map<unsigned long, PendingRequest> pendingRequests;
    unsigned long nextRequestId = 1;
    std::vector<engine::Downloader::TaskPtr> liveDownloads;
    std::map<unsigned long, const void*> downloadOwners;  // by task id, for downloads with an owner
    std::map<engine::WebSocket*, std::unique_ptr<WebSocketCallback>> socketCallbacks;
    std::map<int, StatusCallback> httpStatusCallbacks;
    std::shared_ptr<engine::Downloader> downloader;
    std::map<unsigned long, FileCallback> fileCallbacks;  // by task id, until the task ends
    std::map<unsigned long, DataCallback> dataCallbacks;

  public:
    // clang-format off
    // ---- end network ----
    // clang-format on

  private:
    KelDirector();
    ~KelDirector() override;
    // Set-up and tear-down of the network half, called from the constructor and destructor. The empty
    // defaults in KelDirector.cpp are weak; KelDirectorNet.cpp provides the real ones.
    void initNetwork();
    void releaseNetwork();

    int musicId = -1;
    // The effects volume as last read from the settings, and the settings' revision then (every sound asks).
    int effectsVolume = 0;
    uint64_t effectsVolumeRevision = 0;
};

}  // namespace kel
