#pragma once

// Internal to engine/net: only the curl-based translation units include this header.

#include <curl/curl.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {
namespace net_detail {

// One thread driving a curl multi handle: many transfers in flight at once.
// Easy handles are configured by the submitter and handed over; from then on only the worker touches them
// until `done` runs (on the worker thread) with the transfer's result. `done` owns the easy handle
// afterwards (it is cleaned up by the worker right after `done` returns).
class CurlWorker {
  public:
    using Done = std::function<void(CURL* easy, CURLcode result)>;

    CurlWorker();
    // Aborts every transfer still running; their `done` runs with CURLE_ABORTED_BY_CALLBACK.
    ~CurlWorker();
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    // Thread-safe. Returns an id for cancel().
    unsigned long submit(CURL* easy, Done done);
    // Thread-safe. Aborts a transfer; its `done` runs with CURLE_ABORTED_BY_CALLBACK (unless it already ran).
    void cancel(unsigned long id);
    // Thread-safe. Runs `fn` on the worker thread (for state that only the worker may touch).
    void post(std::function<void()> fn);

  private:
    struct Job {
        unsigned long id;
        CURL* easy;
        Done done;
    };
    void run();
    void finish(CURL* easy, CURLcode result);

    CURLM* m_multi = nullptr;
    std::mutex m_mutex;
    std::vector<Job> m_incoming;
    std::vector<unsigned long> m_cancels;
    std::vector<std::function<void()>> m_tasks;
    bool m_stop = false;
    unsigned long m_nextId = 1;
    // Worker-only state.
    std::unordered_map<CURL*, Job> m_running;
    std::thread m_thread;
};

// curl_global_init once per process, before any thread uses curl.
void ensureCurlGlobalInit();

}  // namespace net_detail
}  // namespace engine
