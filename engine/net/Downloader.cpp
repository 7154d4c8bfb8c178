/*
 * Downloads a URL to memory or to a file on a shared curl worker and reports back on the main
 * thread. start() builds a Transfer, hands it to the worker with the easy handle and records the
 * task in Core::running. The curl callbacks fill the Transfer on the worker thread; the completion
 * callback turns the outcome into one error code, settles the temporary file, frees the Transfer
 * and queues the final report. That report removes the task from `running` before it calls the
 * user, and progress reports for a task no longer listed there are dropped.
 */
#include "engine/net/Downloader.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/net/CurlWorker.h"

namespace engine {

namespace {

// The worker shared by every downloader; it lives until the process ends.
net_detail::CurlWorker& worker() {
    static net_detail::CurlWorker w;
    return w;
}

std::atomic<unsigned long> g_nextTaskId{1};

}  // namespace

// Main-thread state of a downloader. Each running task holds a reference, so the callbacks stay reachable
// until the task ends even when the Downloader object is gone.
struct Downloader::Core {
    Downloader::FileSuccess onFileTaskSuccess;
    Downloader::DataSuccess onDataTaskSuccess;
    Downloader::Progress onTaskProgress;
    Downloader::Error onTaskError;
    // Touched on the main thread only, which is why it has no lock. A transfer id of 0 marks a
    // task that failed before it reached the worker.
    std::unordered_map<unsigned long, std::pair<TaskPtr, unsigned long>>
        running;  // task id -> task, transfer
};

namespace {

// Worker-side state of one transfer.
struct Transfer {
    // Keeps the callbacks reachable while the transfer runs, whatever happens to the Downloader.
    std::shared_ptr<Downloader::Core> core;  // only copied on the worker; used on the main thread
    Downloader::TaskPtr task;
    Scheduler* scheduler = nullptr;
    std::string tempPath;
    FILE* file = nullptr;
    std::vector<unsigned char> data;
    int64_t received = 0;
    // Stays 0 until curl learns the size of the body, and for good if the server never tells it.
    int64_t expected = 0;
    std::chrono::steady_clock::time_point lastProgress;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    // Set when fwrite() falls short, so that the completion callback can tell a disk error from a
    // network error.
    bool writeFailed = false;
};

// Copies the numbers out of the Transfer, because the worker goes on changing it and may have
// freed it by the time the main thread runs the function. `chunk` is the size of the write that
// triggered the report; `total` is the running sum.
void postProgress(Transfer* t, int64_t chunk) {
    std::shared_ptr<Downloader::Core> core = t->core;
    Downloader::TaskPtr task = t->task;
    int64_t total = t->received, expected = t->expected;
    t->scheduler->performFunctionInMainThread([core, task, chunk, total, expected] {
        // The task may have ended while this report was waiting.
        if (!core->running.count(task->id)) return;
        if (core->onTaskProgress) core->onTaskProgress(*task, chunk, total, expected);
    });
}

size_t writeChunk(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->file) {
        if (fwrite(data, 1, n, t->file) != n) {
            t->writeFailed = true;
            // Any count other than n makes curl end the transfer with a write error.
            return 0;  // aborts the transfer
        }
    } else {
        t->data.insert(t->data.end(), data, data + n);
    }
    t->received += static_cast<int64_t>(n);
    // At most about 20 progress reports a second reach the main thread.
    auto now = std::chrono::steady_clock::now();
    if (now - t->lastProgress >= std::chrono::milliseconds(50)) {
        t->lastProgress = now;
        postProgress(t, static_cast<int64_t>(n));
    }
    return n;
}

// curl passes 0 for dltotal while the size is unknown, so an earlier known value isn't
// overwritten. Returning 0 lets the transfer go on; a non-zero value would abort it.
int onXferInfo(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (dltotal > 0) t->expected = static_cast<int64_t>(dltotal);
    return 0;
}

}  // namespace

std::shared_ptr<Downloader> Downloader::create() {
    return std::make_shared<Downloader>();
}

Downloader::Downloader() : m_core(std::make_shared<Core>()) {
    // start() calls curl_easy_init() before it first touches the worker, so the global set-up
    // can't be left to the worker's constructor.
    net_detail::ensureCurlGlobalInit();
}

Downloader::~Downloader() = default;

Downloader::TaskPtr Downloader::createDownloadFileTask(const std::string& url, const std::string& storagePath,
                                                       const std::string& identifier) {
    return start(url, storagePath, identifier);
}

Downloader::TaskPtr Downloader::createDownloadDataTask(const std::string& url,
                                                       const std::string& identifier) {
    return start(url, std::string(), identifier);
}

void Downloader::setOnFileTaskSuccess(FileSuccess cb) {
    m_core->onFileTaskSuccess = std::move(cb);
}
void Downloader::setOnDataTaskSuccess(DataSuccess cb) {
    m_core->onDataTaskSuccess = std::move(cb);
}
void Downloader::setOnTaskProgress(Progress cb) {
    m_core->onTaskProgress = std::move(cb);
}
void Downloader::setOnTaskError(Error cb) {
    m_core->onTaskError = std::move(cb);
}

size_t Downloader::runningTasks() const {
    return m_core->running.size();
}

// Only asks the worker to abort. The task stays in `running`, and counts in runningTasks(), until
// its final report arrives on the main thread. A null task or one that has already ended is
// ignored.
void Downloader::cancel(const TaskPtr& task) {
    if (!task) return;
    auto it = m_core->running.find(task->id);
    if (it == m_core->running.end()) return;
    worker().cancel(it->second.second);
}

Downloader::TaskPtr Downloader::start(const std::string& url, const std::string& storagePath,
                                      const std::string& identifier) {
    auto task = std::make_shared<DownloadTask>();
    // The counter is shared by the whole process, so two downloads to the same path get different
    // temporary files: task 7 saving to "a.zip" writes "a.zip.part-7".
    task->id = g_nextTaskId++;
    task->requestURL = url;
    task->storagePath = storagePath;
    task->identifier = identifier;
    TaskPtr handle = task;

    auto* t = new Transfer();
    t->core = m_core;
    t->task = handle;
    t->scheduler = Director::getInstance()->getScheduler();
    // Starting the clock here means that a download finished within 50 ms sends no intermediate
    // progress report.
    t->lastProgress = std::chrono::steady_clock::now();
    if (!storagePath.empty()) t->tempPath = storagePath + ".part-" + std::to_string(task->id);

    std::shared_ptr<Core> core = m_core;
    CURL* easy = nullptr;
    int failCode = 0;
    std::string failMessage;
    if (!t->tempPath.empty()) {
        t->file = fopen(t->tempPath.c_str(), "wb");
        if (!t->file) {
            failCode = kErrorFile;
            failMessage = "cannot create " + t->tempPath;
        }
    }
    if (!failCode) {
        easy = curl_easy_init();
        if (!easy) {
            failCode = kErrorNetwork;
            failMessage = "curl_easy_init failed";
        }
    }
    // Nothing has reached the worker yet, so this branch frees the Transfer itself. The task is
    // listed with transfer id 0, which the worker never gives out as its ids start at 1, so a
    // cancel() before the report matches no transfer.
    if (failCode) {
        if (t->file) {
            fclose(t->file);
            ::unlink(t->tempPath.c_str());
        }
        delete t;
        // The error is still reported later, on the main thread, like any other.
        core->running.emplace(handle->id, std::make_pair(handle, 0UL));
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [core, handle, failCode, failMessage] {
                core->running.erase(handle->id);
                if (core->onTaskError) core->onTaskError(*handle, failCode, 0, failMessage);
            });
        return handle;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its time-outs, which doesn't work well in a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeChunk);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onXferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    // Acts as the read time-out: a transfer slower than 1 byte per second for m_readTimeout
    // seconds is aborted. The total duration has no limit, so a large file may take as long as it
    // needs.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_readTimeout));

    // Runs on the worker thread once the transfer is over, and is the last user of `t`.
    unsigned long transferId = worker().submit(easy, [t](CURL* e, CURLcode rc) {
        int code = 0, internal = 0;
        std::string message;
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        // Tested before rc, because curl reports a short write as an error of its own, which would
        // otherwise come out as kErrorNetwork.
        if (t->writeFailed) {
            code = kErrorFile;
            message = "cannot write " + t->tempPath;
        } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
            code = kErrorCancelled;
            internal = rc;
            message = "download cancelled";
        } else if (rc != CURLE_OK) {
            code = kErrorNetwork;
            internal = rc;
            message = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(rc);
        } else if (status < 200 || status > 299) {
            code = kErrorHttpStatus;
            internal = static_cast<int>(status);
            message = "HTTP status " + std::to_string(status);
        }
        if (t->file) {
            // fclose() writes out what is still buffered, so a full disk may show up only here. An
            // error found earlier is kept.
            if (fclose(t->file) != 0 && code == 0) {
                code = kErrorFile;
                message = "cannot write " + t->tempPath;
            }
            t->file = nullptr;
            // The temporary file sits in the target's directory, so the rename stays on one file
            // system and replaces an existing file in one step.
            if (code == 0 && ::rename(t->tempPath.c_str(), t->task->storagePath.c_str()) != 0) {
                code = kErrorFile;
                message = "cannot move " + t->tempPath + " to " + t->task->storagePath;
            }
            if (code != 0) ::unlink(t->tempPath.c_str());
        }
        std::shared_ptr<Core> core = std::move(t->core);
        TaskPtr task = std::move(t->task);
        // Held by a shared pointer so that copying the queued function doesn't copy the body.
        auto data = std::make_shared<std::vector<unsigned char>>(std::move(t->data));
        int64_t total = t->received, expected = t->expected;
        Scheduler* scheduler = t->scheduler;
        delete t;
        scheduler->performFunctionInMainThread([core, task, data, code, internal, message, total, expected] {
            auto it = core->running.find(task->id);
            if (it == core->running.end()) return;
            // Removed before the callbacks run, so they see a runningTasks() without this task and
            // may start new ones.
            core->running.erase(it);
            if (code != 0) {
                if (core->onTaskError) core->onTaskError(*task, code, internal, message);
                return;
            }
            // Closes the gap left by the throttling. A 1000-byte body that arrives in 20 ms gets
            // just this report: chunk 0, total 1000, expected 1000. If the size was never known,
            // the received total stands in for it.
            if (core->onTaskProgress && total > 0)
                core->onTaskProgress(*task, 0, total, expected ? expected : total);
            if (task->storagePath.empty()) {
                if (core->onDataTaskSuccess) core->onDataTaskSuccess(*task, *data);
            } else if (core->onFileTaskSuccess) {
                core->onFileTaskSuccess(*task);
            }
        });
    });
    // The transfer may already be over, but its final report needs the main thread, which is still
    // busy here, so the entry is in place before the report looks for it.
    core->running.emplace(handle->id, std::make_pair(handle, transferId));
    return handle;
}

}  // namespace engine
