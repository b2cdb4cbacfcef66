/*
 * Splits a loop into chunks that the caller and the workers claim from one counter under a single
 * mutex, releasing it while the body runs. Run publishes the loop, wakes the workers, takes chunks
 * itself and then waits for those still running elsewhere.
 */
#include "platform/core/job_pool.h"

#include <algorithm>

namespace eng {

JobPool::JobPool(int threads) {
    if (threads < 1) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, kMaxThreads);
    workers_.reserve(static_cast<size_t>(threads - 1));
    for (int w = 1; w < threads; ++w) workers_.emplace_back([this, w] { WorkerLoop(w); });
}

JobPool::~JobPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void JobPool::RunChunks(std::unique_lock<std::mutex>& lock, int worker) {
    while (nextChunk_ < chunks_) {
        const uint32_t begin = nextChunk_++ * grain_;
        const uint32_t end = std::min(count_, begin + grain_);
        // Copied while the lock is held, because the body runs without it.
        const Body body = body_;
        void* const ctx = ctx_;
        lock.unlock();
        body(ctx, begin, end, worker);
        lock.lock();
        if (++chunksDone_ == chunks_) finished_.notify_all();
    }
}

void JobPool::Run(uint32_t count, uint32_t grain, Body body, void* ctx) {
    std::unique_lock<std::mutex> lock(mutex_);
    body_ = body;
    ctx_ = ctx;
    count_ = count;
    grain_ = grain;
    // Rounds up: 130 items at a grain of 64 make three chunks, the last covering 128 to 130.
    chunks_ = (count + grain - 1) / grain;
    nextChunk_ = 0;
    chunksDone_ = 0;
    wake_.notify_all();
    RunChunks(lock, 0);
    finished_.wait(lock, [&] { return chunksDone_ == chunks_; });
}

void JobPool::WorkerLoop(int worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || nextChunk_ < chunks_; });
        if (stopping_) return;
        RunChunks(lock, worker);
    }
}

}  // namespace eng
