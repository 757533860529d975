#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

/** Spreads independent pieces of message-thread work (slicing a loop) over
    the calling thread and a few short-lived helper threads, which are all
    joined before run() returns. Never used on the audio thread.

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

    /** How many threads (the caller included) are worth starting for about
        `work` sample reads: one per ~64k reads, at most six and never more
        than the machine has cores. */
    static int workersFor (juce::int64 work) noexcept
    {
        const auto cores = (juce::int64) std::max (1u, std::thread::hardware_concurrency());
        return (int) juce::jlimit ((juce::int64) 1, std::min ((juce::int64) 6, cores), work / 65536);
    }

    /** For tests and benchmarks: when above 0, every run() uses exactly this
        many threads (the caller included), whatever it was asked for. */
    static std::atomic<int>& forcedWorkers() noexcept
    {
        static std::atomic<int> forced { 0 };
        return forced;
    }

    /** Calls worker() once on each of numWorkers threads, the caller being one
        of them, and returns when all have finished. If a helper thread cannot
        be started the others do its share (workers are expected to pull from
        a Queue). The first exception a worker throws is rethrown here. */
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

        std::vector<std::thread> helpers;

        try
        {
            helpers.reserve ((size_t) std::max (numWorkers - 1, 0));

            for (int i = 1; i < numWorkers; ++i)
                helpers.emplace_back ([&]
                {
                    std::fesetenv (&environment);
                    guarded();
                });
        }
        catch (const std::system_error&) {} // fewer helpers: the rest still pull the work
        catch (const std::bad_alloc&) {}

        guarded();

        for (auto& helper : helpers)
            helper.join();

        if (failure != nullptr)
            std::rethrow_exception (failure);
    }
};
