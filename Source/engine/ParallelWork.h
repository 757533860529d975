#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

/** Spreads independent pieces of message-thread work (slicing or decoding a
    loop) over the calling thread and a few helper threads, which sleep
    between runs; every piece has finished before run() returns. Never used
    on the audio thread.

    Every piece must compute the same result whichever thread runs it; the
    helpers take over the caller's floating-point environment so that holds
    even when the caller changed it. */
struct ParallelWork
{
    ParallelWork() = delete;

    /** Hands out [begin, end) ranges of [0, count) in steps of grain; safe to
        call from several threads at once. */
    class Queue
    {
    public:
        Queue (int countToShare, int grainSize) noexcept
            : count (countToShare), grain (std::max (grainSize, 1)) {}

        /** The next unclaimed range; false once everything is claimed. */
        bool next (int& begin, int& end) noexcept
        {
            const int b = position.fetch_add (grain, std::memory_order_relaxed);

            if (b >= count)
                return false;

            begin = b;
            end = std::min (count, b + grain);
            return true;
        }

    private:
        const int count, grain;
        std::atomic<int> position { 0 };
    };

    /** Estimated serial costs of the slicing passes, in nanoseconds per unit
        of their work, measured single-threaded on an x86-64 at about 3 GHz
        (a slower machine is slower at the passes and at starting threads
        alike, so the choice below holds): */
    static constexpr double frameEnergyNsPerSample = 1.25;   // per sample and channel
    static constexpr double scoreNsPerSample = 0.6;          // per sample and channel, at least two channels
    static constexpr double refineNsPerSecondOfRate = 0.125; // per candidate, times the sample rate
    static constexpr double serialSumNsPerSample = 1.3;      // one dependent chain of double adds

    /** How many threads (the caller included) one slicing pass over a loop
        of length × channels samples should use, the pass taking about passNs
        on one thread. Starting, waking and joining a helper costs tens of
        microseconds of wall time and more of CPU time, and a helper starts
        with cold caches: for a loop whose whole slicing takes under 3 ms on
        one thread (up to about 18 s of 44.1 kHz stereo, so every drum loop)
        helpers cost more than they save, and every pass runs on the caller
        alone. Longer loops give each thread at least a quarter millisecond
        of the pass, up to six threads and no more than the machine has cores. */
    static int workersFor (double passNs, int length, int channels) noexcept
    {
        const auto loopNs = (frameEnergyNsPerSample + scoreNsPerSample) * (double) length * (double) channels;

        if (loopNs < 3.0e6)
            return 1;

        // Asked once: each query reads a file under /sys.
        static const auto cores = (double) std::max (1u, std::thread::hardware_concurrency());
        return (int) juce::jlimit (1.0, std::min (6.0, cores), std::floor (passNs / 2.5e5));
    }

    /** For tests and benchmarks: when above 0, every run() asks for exactly
        this many threads (the caller included), whatever its caller asked for;
        1 holds every run to the calling thread. */
    static std::atomic<int>& forcedWorkers() noexcept
    {
        static std::atomic<int> forced { 0 };
        return forced;
    }

    /** Calls worker() on the calling thread and on up to numWorkers - 1
        helper threads, and returns when every call has finished. Helpers are
        kept asleep between runs; one that wakes only after the caller has run
        out of work is not waited for, so a busy machine costs a run no more
        than doing it alone. Workers are expected to pull from a Queue, so the
        threads that do run share all the work. While another run holds the
        helpers, the caller works alone; while no Lease is held, the run starts
        helpers of its own and joins them before returning. The first
        exception a worker throws is rethrown here. */
    template <typename Worker>
    static void run (int numWorkers, Worker&& worker)
    {
        if (const int forced = forcedWorkers().load (std::memory_order_relaxed); forced > 0)
            numWorkers = forced;

        std::fenv_t environment;
        std::fegetenv (&environment);

        std::exception_ptr failure;
        std::mutex failureLock;

        auto guarded = [&]
        {
            try
            {
                worker();
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> lock (failureLock);

                if (failure == nullptr)
                    failure = std::current_exception();
            }
        };

        auto onHelper = [&]
        {
            std::fesetenv (&environment);
            guarded();
        };

        // The pool the plug-in's instances hold, or one for this run alone
        // when none holds one (a test or a tool slicing on its own).
        const auto helpers = numWorkers > 1 ? Helpers::forRun() : nullptr;
        const bool shared = helpers != nullptr
                         && helpers->offer (numWorkers - 1, [] (void* job) { (*static_cast<decltype (onHelper)*> (job))(); }, &onHelper);

        guarded();

        if (shared)
            helpers->close();

        if (failure != nullptr)
            std::rethrow_exception (failure);
    }

private:
    class Helpers;

public:
    /** Keeps the helper threads alive while held: every plug-in instance holds
        one, so runs reuse sleeping helpers instead of starting threads. The
        helpers are joined when the last lease goes (never from a static
        destructor, so unloading the library or leaving the process never
        waits on them, and no helper outlives the instances that use its code). */
    class Lease
    {
    public:
        Lease();
        ~Lease();
        Lease (const Lease&) = default;
        Lease& operator= (const Lease&) = default;

    private:
        std::shared_ptr<Helpers> helpers;
    };

private:
    /** The helper threads, started as runs first need them and joined when
        the last holder lets go. One run at a time uses them. */
    class Helpers
    {
    public:
        using Job = void (*) (void*);

        Helpers() = default;
        ~Helpers();

        /** The pool the leases hold, made on the first lease. */
        static std::shared_ptr<Helpers> acquire();

        /** The pool the leases hold, or a new one nobody else holds (its
            helpers are joined when the run lets go of it). */
        static std::shared_ptr<Helpers> forRun();

        /** Lets up to count helpers call job (context) once each; false, and
            no helper runs it, if another run holds the helpers or none can be
            started. */
        bool offer (int count, Job job, void* context);

        /** Takes back the seats no helper has taken yet and waits for the
            helpers that did take one to finish. */
        void close();

    private:
        struct Registry;
        static Registry& registry();

        void serve (juce::uint64 seen);

        static constexpr int maxHelpers = 5;

        std::mutex lock;
        std::condition_variable wake, finished;
        std::vector<std::thread> threads;
        Job current = nullptr;
        void* currentContext = nullptr;
        juce::uint64 generation = 0;
        int seats = 0, running = 0;
        bool busy = false, quitting = false;
    };
};
