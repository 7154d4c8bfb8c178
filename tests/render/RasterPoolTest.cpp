// The rasteriser's thread pool: every job of a batch runs exactly once, batches follow one another
// without mixing, and a pool of one thread runs the jobs on the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/render/RasterPool.h"

using engine::RasterPool;

TEST(RasterPool, EachJobOfEachBatchRunsOnce) {
    RasterPool pool(4);
    EXPECT_EQ(pool.threadCount(), 4);
    for (int batch = 0; batch < 200; ++batch) {
        const int count = 1 + batch % 37;
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        pool.run(count, [&](int i) { runs[size_t(i)].fetch_add(1); });
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(runs[size_t(i)].load(), 1) << "batch " << batch << " job " << i;
    }
    pool.run(0, [](int) { FAIL() << "no jobs, no calls"; });
}

TEST(RasterPool, OneThreadRunsOnTheCaller) {
    RasterPool pool(1);
    const auto caller = std::this_thread::get_id();
    int order = 0;
    pool.run(3, [&](int i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(i, order++);
    });
    EXPECT_EQ(order, 3);
}
