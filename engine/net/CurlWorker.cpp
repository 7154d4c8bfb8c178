/*
 * Runs curl transfers on one background thread. submit(), cancel() and post() append to queues
 * under m_mutex and wake the thread; run() swaps the queues out, applies them and drives the multi
 * handle, so m_running needs no lock. A transfer ends in finish(), or in run() itself when curl
 * refuses the handle, and either way its callback runs before the easy handle is freed.
 */
#include "engine/net/CurlWorker.h"

#include <mutex>

namespace engine {
namespace net_detail {

void ensureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlWorker::CurlWorker() {
    ensureCurlGlobalInit();
    m_multi = curl_multi_init();
    // The thread starts last because run() uses m_multi at once.
    m_thread = std::thread([this] { run(); });
}

CurlWorker::~CurlWorker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The wake-up cuts short a poll that could last up to a second. The join must come before the
    // cleanup, because run() uses m_multi until it returns.
    curl_multi_wakeup(m_multi);
    m_thread.join();
    curl_multi_cleanup(m_multi);
}

unsigned long CurlWorker::submit(CURL* easy, Done done) {
    unsigned long id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        m_incoming.push_back(Job{id, easy, std::move(done)});
    }
    curl_multi_wakeup(m_multi);
    return id;
}

void CurlWorker::cancel(unsigned long id) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancels.push_back(id);
    }
    curl_multi_wakeup(m_multi);
}

void CurlWorker::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(fn));
    }
    curl_multi_wakeup(m_multi);
}

void CurlWorker::finish(CURL* easy, CURLcode result) {
    auto it = m_running.find(easy);
    if (it == m_running.end()) return;
    Job job = std::move(it->second);
    m_running.erase(it);
    curl_multi_remove_handle(m_multi, easy);
    if (job.done) job.done(easy, result);
    curl_easy_cleanup(easy);
}

void CurlWorker::run() {
    for (;;) {
        std::vector<Job> incoming;
        std::vector<unsigned long> cancels;
        std::vector<std::function<void()>> tasks;
        bool stop;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            incoming.swap(m_incoming);
            cancels.swap(m_cancels);
            tasks.swap(m_tasks);
            stop = m_stop;
        }
        for (auto& t : tasks)
            t();
        for (auto& job : incoming) {
            CURL* easy = job.easy;
            m_running.emplace(easy, std::move(job));
            CURLMcode mc = curl_multi_add_handle(m_multi, easy);
            // A refused handle never joined the multi handle, so the job ends here and not through
            // finish(), which would try to remove it.
            if (mc != CURLM_OK) {
                auto it = m_running.find(easy);
                Job failed = std::move(it->second);
                m_running.erase(it);
                if (failed.done) failed.done(easy, CURLE_FAILED_INIT);
                curl_easy_cleanup(easy);
            }
        }
        // Cancels are applied after the new jobs, so a transfer submitted and cancelled within one
        // pass is still found. An id that has already ended matches nothing.
        for (unsigned long id : cancels) {
            for (auto& entry : m_running) {
                if (entry.second.id == id) {
                    finish(entry.first, CURLE_ABORTED_BY_CALLBACK);
                    // finish() erased the entry this loop stands on, so the iteration can't go on.
                    break;
                }
            }
        }
        if (stop) {
            while (!m_running.empty())
                finish(m_running.begin()->first, CURLE_ABORTED_BY_CALLBACK);
            return;
        }

        int stillRunning = 0;
        curl_multi_perform(m_multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        }
        // Sleeps until a socket is ready, a curl timer is due or curl_multi_wakeup() is called.
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace net_detail
}  // namespace engine
