// JobPool: a few worker threads that split a loop over an index range with
// the calling thread. For per-frame passes whose items are independent (each
// writes only its own results), so a run gives the same results on any number
// of threads; where the results are merged is up to the caller, in index
// order.
//
//   JobPool pool(4);  // the caller and three workers
//   pool.ParallelFor(count, 64, [&](uint32_t begin, uint32_t end, int worker) { ... });
//
// ParallelFor returns once every chunk has run. `worker` is 0 for the caller
// and 1..threads()-1 for the workers, for per-thread scratch. A pool of one
// thread (or a range of one chunk) runs the body on the caller, in order. It
// allocates nothing per call. Calls must not overlap (one caller at a time),
// and the body must not call ParallelFor on the same pool.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace eng {

class JobPool {
public:
    // `threads` counts the caller; less than 1 means one per processor (at
    // most kMaxThreads).
    explicit JobPool(int threads);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    static constexpr int kMaxThreads = 16;
    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    template <class F>
    void ParallelFor(uint32_t count, uint32_t grain, F&& body) {
        if (grain == 0) grain = 1;
        if (workers_.empty() || count <= grain) {
            if (count > 0) body(uint32_t{0}, count, 0);
            return;
        }
        using Fn = std::remove_reference_t<F>;
        auto call = [](void* ctx, uint32_t begin, uint32_t end, int worker) {
            (*static_cast<Fn*>(ctx))(begin, end, worker);
        };
        Run(count, grain, call, const_cast<void*>(static_cast<const void*>(&body)));
    }

private:
    using Body = void (*)(void*, uint32_t, uint32_t, int);
    void Run(uint32_t count, uint32_t grain, Body body, void* ctx);
    void WorkerLoop(int worker);
    // Runs chunks while any is left; called and returns with the lock held.
    void RunChunks(std::unique_lock<std::mutex>& lock, int worker);

    std::vector<std::thread> workers_;
    // Chunks are handed out under the lock: a few dozen per loop, so the lock
    // costs nothing next to the work, and a worker that wakes late can only
    // ever take a chunk of the loop that is running.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    bool stopping_ = false;
    Body body_ = nullptr;
    void* ctx_ = nullptr;
    uint32_t count_ = 0;
    uint32_t grain_ = 1;
    uint32_t chunks_ = 0;
    uint32_t nextChunk_ = 0;
    uint32_t chunksDone_ = 0;
};

}  // namespace eng
