#include "platform/core/job_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

using eng::JobPool;

namespace {

// Runs one loop and checks that every index was visited exactly once, by
// a worker number the pool has.
void ExpectEachIndexOnce(JobPool& pool, uint32_t count, uint32_t grain) {
    std::vector<std::atomic<int>> visits(count);
    std::atomic<bool> badWorker{false}, badRange{false};
    pool.ParallelFor(count, grain, [&](uint32_t begin, uint32_t end, int worker) {
        if (worker < 0 || worker >= pool.threads()) badWorker = true;
        if (begin >= end || end > count || (grain > 0 && end - begin > grain)) badRange = true;
        for (uint32_t i = begin; i < end; ++i) visits[i].fetch_add(1);
    });
    EXPECT_FALSE(badWorker);
    EXPECT_FALSE(badRange) << count << " by " << grain;
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(visits[i].load(), 1) << "index " << i << " of " << count;
}

}  // namespace

TEST(JobPool, EveryIndexRunsExactlyOnceWhateverTheSplit) {
    JobPool pool(4);
    EXPECT_EQ(pool.threads(), 4);
    const uint32_t cases[][2] = {{0, 8}, {1, 8}, {7, 8}, {8, 8}, {9, 8}, {1000, 1}, {1000, 64}, {1023, 256}, {5, 0}};
    for (const auto& c : cases) ExpectEachIndexOnce(pool, c[0], c[1]);
}

TEST(JobPool, OneThreadRunsTheWholeRangeOnTheCallerInOrder) {
    JobPool pool(1);
    EXPECT_EQ(pool.threads(), 1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<uint32_t> seen;
    pool.ParallelFor(100, 10, [&](uint32_t begin, uint32_t end, int worker) {
        EXPECT_EQ(worker, 0);
        EXPECT_EQ(std::this_thread::get_id(), caller);
        for (uint32_t i = begin; i < end; ++i) seen.push_back(i);
    });
    std::vector<uint32_t> expected(100);
    std::iota(expected.begin(), expected.end(), 0u);
    EXPECT_EQ(seen, expected);
}

// Loops back to back, as frames call it: each must see only its own work
// and return only when all of it is done (a worker waking late must not run
// a chunk of a loop that already returned, or miss one of the next).
TEST(JobPool, BackToBackLoopsEachFinishTheirOwnWork) {
    JobPool pool(6);
    std::vector<uint64_t> out(3000);
    for (uint32_t round = 1; round <= 400; ++round) {
        const uint32_t count = 100 + (round * 37) % 2900;
        pool.ParallelFor(count, 32, [&](uint32_t begin, uint32_t end, int) {
            for (uint32_t i = begin; i < end; ++i) out[i] = uint64_t{round} * 10000 + i;
        });
        for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(out[i], uint64_t{round} * 10000 + i) << "round " << round;
    }
}

TEST(JobPool, NoThreadCountMeansOnePerProcessor) {
    JobPool pool(0);
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(pool.threads(), std::min(hardware, JobPool::kMaxThreads));
}
