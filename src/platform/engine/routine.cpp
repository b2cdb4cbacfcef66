#include "platform/engine/routine.h"

#include <cassert>

namespace eng {

namespace {
RoutineScheduler& SchedulerOf(Routine::Handle h) {
    assert(h.promise().scheduler && "await inside a routine that was not started with StartRoutine");
    return *h.promise().scheduler;
}
}  // namespace

void WaitSeconds::await_suspend(Routine::Handle h) const { SchedulerOf(h).WaitTime(h.promise().slot, seconds); }

void NextFrame::await_suspend(Routine::Handle h) const { SchedulerOf(h).WaitFrame(h.promise().slot); }

bool WaitRoutine::await_suspend(Routine::Handle h) const {
    RoutineScheduler& s = SchedulerOf(h);
    if (!s.IsRunning(other)) return false;
    s.WaitOther(h.promise().slot, other);
    return true;
}

// ---- Frame pool: blocks in 64-byte size classes up to 4 KiB, kept on
// intrusive free lists (the engine runs routines on one thread). Larger
// frames, and every frame in sanitizer builds (so a use after the end is
// still caught), go to the global heap.
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PRIMEVAL_ROUTINE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRIMEVAL_ROUTINE_POOL 0
#endif
#endif
#ifndef PRIMEVAL_ROUTINE_POOL
#define PRIMEVAL_ROUTINE_POOL 1
#endif

constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 64;  // up to 64 x 64 bytes

struct FreeFrame {
    FreeFrame* next;
};
FreeFrame* gFreeFrames[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (!PRIMEVAL_ROUTINE_POOL || c >= kFrameClasses) return ::operator new(size);
    if (FreeFrame* f = gFreeFrames[c]) {
        gFreeFrames[c] = f->next;
        return f;
    }
    return ::operator new(c* kFrameGrain);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (!PRIMEVAL_ROUTINE_POOL || c >= kFrameClasses) return ::operator delete(frame);
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = gFreeFrames[c];
    gFreeFrames[c] = f;
}

RoutineScheduler::~RoutineScheduler() {
    for (Slot& s : slots_)
        if (s.handle) s.handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    uint32_t idx;
    if (!freeSlots_.empty()) {
        idx = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        idx = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[idx];
    s.handle = h;
    s.owner = owner;
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    s.wait = Wait::None;
    s.stopRequested = false;
    h.promise().scheduler = this;
    h.promise().slot = idx;
    ++live_;
    RoutineHandle handle{idx, s.generation};
    Resume(idx);
    return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return h && h.slot < slots_.size() && slots_[h.slot].generation == h.generation && slots_[h.slot].handle;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    Slot& s = slots_[h.slot];
    if (s.running) {
        s.stopRequested = true;  // finished once it suspends; a running frame cannot be destroyed
        return;
    }
    Finish(h.slot);
}

void RoutineScheduler::StopAllOf(Component* owner) {
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].handle && slots_[i].owner == owner) Stop({i, slots_[i].generation});
}

void RoutineScheduler::Resume(uint32_t idx) {
    {
        Slot& s = slots_[idx];
        s.wait = Wait::None;
        s.running = true;
    }
    Routine::Handle h = slots_[idx].handle;
    h.resume();
    Slot& s = slots_[idx];  // slots_ may have grown while the routine ran
    s.running = false;
    if (h.done() || s.stopRequested) Finish(idx);
}

void RoutineScheduler::Finish(uint32_t idx) {
    Slot& s = slots_[idx];
    if (!s.handle) return;
    s.handle.destroy();
    s.handle = nullptr;
    s.owner = nullptr;
    s.wait = Wait::None;
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    --live_;
    std::vector<uint32_t> waiters;
    waiters.swap(s.waiters);
    freeSlots_.push_back(idx);
    for (uint32_t w : waiters)
        if (w < slots_.size() && slots_[w].handle && slots_[w].wait == Wait::Routine) Resume(w);
    // Give the list's storage back to the slot (unless a routine started
    // meanwhile took the slot and has waiters), so the next wait on it does
    // not allocate.
    if (idx < slots_.size() && slots_[idx].waiters.empty()) {
        waiters.clear();
        slots_[idx].waiters.swap(waiters);
    }
}

void RoutineScheduler::WaitFrame(uint32_t idx) {
    slots_[idx].wait = Wait::Frame;
    frameWaiters_.emplace_back(idx, slots_[idx].generation);
}

void RoutineScheduler::TimedLane::PopFront() {
    if (++head == wakes.size()) {
        wakes.clear();
        head = 0;
    } else if (head >= 64 && head * 2 >= wakes.size()) {
        // A lane that never runs dry (routines waiting the same length in a
        // loop) drops its done half now and then.
        wakes.erase(wakes.begin(), wakes.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
    }
}

void RoutineScheduler::WaitTime(uint32_t idx, double seconds) {
    slots_[idx].wait = Wait::Time;
    const TimedWake wake{*gameTime_ + seconds, idx, slots_[idx].generation, wakeOrder_++};
    TimedLane* lane = nullptr;
    TimedLane* idle = nullptr;
    for (TimedLane& l : lanes_) {
        if (l.empty()) {
            if (!idle) idle = &l;
        } else if (l.seconds == seconds) {
            lane = &l;
            break;
        }
    }
    if (!lane && idle) {
        idle->seconds = seconds;
        lane = idle;
    }
    // The order check only fails if game time went back; the heap copes with that.
    if (lane && (lane->empty() || !(wake.at < lane->wakes.back().at))) {
        lane->wakes.push_back(wake);
        return;
    }
    timed_.push(wake);
}

void RoutineScheduler::WaitOther(uint32_t idx, RoutineHandle other) {
    slots_[idx].wait = Wait::Routine;
    slots_[other.slot].waiters.push_back(idx);
}

void RoutineScheduler::ResumeDue() {
    frameWaitersSwap_.clear();
    frameWaitersSwap_.swap(frameWaiters_);
    for (auto [idx, gen] : frameWaitersSwap_) {
        Slot& s = slots_[idx];
        if (s.generation == gen && s.handle && s.wait == Wait::Frame) Resume(idx);
    }
    // Only wakes queued before this pass: a routine that waits 0 s resumes on
    // the next frame, not in a loop within this one.
    const uint64_t orderLimit = wakeOrder_;
    const double now = *gameTime_;
    for (;;) {
        // The earliest wake is at the front of a lane or on top of the heap.
        const TimedWake* next = nullptr;
        TimedLane* from = nullptr;
        for (TimedLane& l : lanes_)
            if (!l.empty() && (!next || *next > l.front())) {
                next = &l.front();
                from = &l;
            }
        if (!timed_.empty() && (!next || *next > timed_.top())) {
            next = &timed_.top();
            from = nullptr;
        }
        if (!next || next->at > now || next->order >= orderLimit) break;
        const TimedWake w = *next;  // the routine may queue new wakes, moving this one
        if (from) from->PopFront();
        else timed_.pop();
        Slot& s = slots_[w.slot];
        if (s.generation == w.generation && s.handle && s.wait == Wait::Time) Resume(w.slot);
    }
}

}  // namespace eng
