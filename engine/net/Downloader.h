#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One download. Identity is the object itself (compare the shared pointers) or `id`.
struct DownloadTask {
    unsigned long id = 0;
    std::string requestURL;
    std::string storagePath;  // empty for a data task
    std::string identifier;   // free text of the caller
};

// Downloads on libcurl, run by one shared worker thread; every callback runs on the main thread.
// A file task writes to "<storagePath>.part-<id>" and renames it to `storagePath` only once the whole body
// arrived with a 2xx status, so a half-written file is never taken for a finished one.
// A Downloader stays alive (with its callbacks) while its tasks run, even when its owner lets it go.
// All calls on the main thread.
class Downloader {
  public:
    // Error codes passed to onTaskError (`errorCodeInternal` is the curl code or the HTTP status).
    static constexpr int kErrorNetwork = 1;     // no HTTP answer, or a transfer that broke off
    static constexpr int kErrorHttpStatus = 2;  // the server answered with a status that is not 2xx
    static constexpr int kErrorFile = 3;        // the file could not be written or moved into place
    static constexpr int kErrorCancelled = 4;   // cancel()

    using TaskPtr = std::shared_ptr<const DownloadTask>;
    using FileSuccess = std::function<void(const DownloadTask& task)>;
    using DataSuccess = std::function<void(const DownloadTask& task, std::vector<unsigned char>& data)>;
    using Progress = std::function<void(const DownloadTask& task, int64_t bytesReceived,
                                        int64_t totalBytesReceived, int64_t totalBytesExpected)>;
    using Error = std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                                     const std::string& errorStr)>;

    // The callbacks apply to running tasks too. A task reports its end once: success or error.
    void setOnFileTaskSuccess(FileSuccess cb);
    void setOnDataTaskSuccess(DataSuccess cb);
    void setOnTaskProgress(Progress cb);
    void setOnTaskError(Error cb);

    static std::shared_ptr<Downloader> create();
    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    TaskPtr createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                   const std::string& identifier = "");
    TaskPtr createDownloadDataTask(const std::string& url, const std::string& identifier = "");
    // The task ends with onTaskError(kErrorCancelled) unless it already ended.
    void cancel(const TaskPtr& task);
    // Tasks started and not yet ended.
    size_t runningTasks() const;

    // Seconds; apply to tasks created afterwards.
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    void setReadTimeout(int seconds) { m_readTimeout = seconds; }

    struct Core;

  private:
    TaskPtr start(const std::string& url, const std::string& storagePath, const std::string& identifier);
    std::shared_ptr<Core> m_core;
    int m_connectTimeout = 30;
    int m_readTimeout = 60;
};

}  // namespace engine
