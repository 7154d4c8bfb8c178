#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// The rasteriser's own small thread pool (one thread per core, the calling thread included): runs a batch
// of independent jobs and returns when all are done. Only rendering uses it; the threads sleep between
// frames. Jobs are taken in any order by any thread, so they must not depend on one another.
class RasterPool {
  public:
    // The process's pool, made on first use.
    static RasterPool& shared();

    explicit RasterPool(int threads);
    ~RasterPool();
    RasterPool(const RasterPool&) = delete;
    RasterPool& operator=(const RasterPool&) = delete;

    // Threads that work on a batch, the caller's included.
    int threadCount() const { return int(m_workers.size()) + 1; }
    // Runs job(0) ... job(count - 1) and waits for all of them.
    void run(int count, const std::function<void(int)>& job);

  private:
    void workerLoop();
    void drain(const std::function<void(int)>& job, int count);

    std::vector<std::thread> m_workers;
    std::mutex m_runMutex;  // one batch at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    int m_finished = 0;  // jobs completed in the current batch (under m_mutex)
    int m_active = 0;    // workers inside the current batch (under m_mutex)
    unsigned m_batch = 0;
    bool m_stop = false;
};

}  // namespace engine
