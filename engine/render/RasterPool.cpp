/*
 * Spreads a batch of numbered jobs over sleeping worker threads and the caller. The run method
 * publishes the batch under the mutex and wakes the workers; everyone then draws indices from one
 * atomic counter until it passes the count. The batch number tells a worker whether it has already
 * seen the current batch.
 */
#include "engine/render/RasterPool.h"

#include <algorithm>

namespace engine {

RasterPool& RasterPool::shared() {
    static RasterPool pool(int(std::max(1u, std::thread::hardware_concurrency())));
    return pool;
}

RasterPool::RasterPool(int threads) {
    for (int i = 1; i < std::max(1, threads); ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

RasterPool::~RasterPool() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_workers)
        t.join();
}

void RasterPool::drain(const std::function<void(int)>& job, int count) {
    int done = 0;
    for (int i; (i = m_next.fetch_add(1)) < count;) {
        job(i);
        ++done;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished += done;
}

void RasterPool::workerLoop() {
    unsigned seen = 0;
    const std::function<void(int)>* job = nullptr;
    int count = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_batch != seen; });
            if (m_stop) return;
            seen = m_batch;
            // A worker that wakes after the batch has ended finds a null job here and goes back to
            // waiting.
            job = m_job;
            count = m_count;
            ++m_active;
        }
        // A batch ends only when every worker that joined it has left, so `job` stays valid here.
        if (job) drain(*job, count);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_active;
        }
        m_done.notify_all();
    }
}

void RasterPool::run(int count, const std::function<void(int)>& job) {
    if (count <= 0) return;
    // The mutex is not recursive, so a job must not call run on the same pool.
    std::lock_guard<std::mutex> batch(m_runMutex);
    if (m_workers.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_count = count;
        m_next = 0;
        m_finished = 0;
        ++m_batch;
    }
    m_wake.notify_all();
    drain(job, count);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Finished jobs alone are not enough: a worker still in drain could take an index from the
    // next batch's reset counter and call the old job with it.
    m_done.wait(lock, [&] { return m_finished == m_count && m_active == 0; });
    m_job = nullptr;
    m_count = 0;
}

}  // namespace engine
