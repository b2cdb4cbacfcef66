// Resumable routines on C++20 coroutines.
//
//   Routine Blink() { co_await WaitSeconds(2); Show(); }
//   StartRoutine(Blink());           // first step runs inside this call
//
// A routine belongs to the component that started it and ends with it (removal
// of the component or its object, and deactivation of its object). Waits count
// scaled game time, so they stand still while the time scale is 0.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <queue>
#include <vector>

namespace eng {

class RoutineScheduler;
class Component;

// Identifies a started routine; reads as finished once it ends or is stopped.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: none
    constexpr explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint32_t slot = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        // Suspended at first so the scheduler can adopt the frame, then runs the
        // first step at once inside Start.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        // Frames come from a recycling pool: a routine started for every
        // shot or turn would otherwise allocate each time it starts.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

// co_await WaitSeconds(s): resume once s seconds of scaled game time passed.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resume on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await WaitRoutine(other): resume once `other` has ended.
struct WaitRoutine {
    RoutineHandle other;
    bool await_ready() const noexcept { return !other; }
    bool await_suspend(Routine::Handle h) const;  // false: `other` already ended
    void await_resume() const noexcept {}
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(const double& gameTime) : gameTime_(&gameTime) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Adopts the routine, runs its first step, and returns its handle (already
    // finished when the first step ran to the end).
    RoutineHandle Start(Routine routine, Component* owner);
    bool IsRunning(RoutineHandle h) const;
    void Stop(RoutineHandle h);
    void StopAllOf(Component* owner);

    // Resumes every routine whose wait is over: frame waits first, then timed
    // waits in wake-time order.
    void ResumeDue();

    size_t liveCount() const { return live_; }

private:
    friend struct WaitSeconds;
    friend struct NextFrame;
    friend struct WaitRoutine;

    enum class Wait : uint8_t { None, Frame, Time, Routine };
    struct Slot {
        Routine::Handle handle;
        Component* owner = nullptr;
        uint32_t generation = 0;
        Wait wait = Wait::None;
        bool running = false;
        bool stopRequested = false;
        std::vector<uint32_t> waiters;  // slots waiting for this one to end
    };
    struct TimedWake {
        double at;
        uint32_t slot;
        uint32_t generation;
        uint64_t order;  // keeps equal wake times in start order
        bool operator>(const TimedWake& o) const { return at != o.at ? at > o.at : order > o.order; }
    };

    void Resume(uint32_t slot);
    void Finish(uint32_t slot);
    void WaitFrame(uint32_t slot);
    void WaitTime(uint32_t slot, double seconds);
    void WaitOther(uint32_t slot, RoutineHandle other);

    // Timed waits of one length, in wake order. Game time never goes back, so
    // routines that wait the same number of seconds wake in the order they
    // started waiting: a lane is a queue, and resuming from it costs a pop at
    // the front instead of a heap pop (a heap of 10,000 wakes cost ~90 ns per
    // resumed routine, most of it in the pop's unpredictable branches).
    struct TimedLane {
        double seconds = 0;
        std::vector<TimedWake> wakes;  // wakes before `head` are done; capacity is kept
        size_t head = 0;
        bool empty() const { return head == wakes.size(); }
        const TimedWake& front() const { return wakes[head]; }
        void PopFront();
    };
    // Distinct wait lengths served by lanes at once; other lengths use the heap.
    static constexpr size_t kTimedLanes = 8;

    const double* gameTime_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<std::pair<uint32_t, uint32_t>> frameWaiters_, frameWaitersSwap_;
    TimedLane lanes_[kTimedLanes];
    std::priority_queue<TimedWake, std::vector<TimedWake>, std::greater<>> timed_;
    uint64_t wakeOrder_ = 0;
    size_t live_ = 0;
};

}  // namespace eng
