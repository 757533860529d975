#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/ParallelWork.h"

#include <chrono>
#include <filesystem>
#include <numeric>
#include <optional>
#include <thread>

// The helper threads must not outlive the instances that use them: a host may
// unload the library once its last instance is gone, and must never find a
// helper left running its code or a static destructor waiting on one.

namespace
{
    struct ForcedWorkers
    {
        explicit ForcedWorkers (int n) { ParallelWork::forcedWorkers().store (n); }
        ~ForcedWorkers() { ParallelWork::forcedWorkers().store (0); }
    };

    int threadsInProcess()
    {
        int n = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
            ++n;
        return n;
    }

    /** A joined thread leaves the process list a moment after join returns:
        waits (briefly) for the count to come back. */
    int threadsSettledAt (int expected)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        int n = threadsInProcess();
        while (n != expected && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::yield();
            n = threadsInProcess();
        }
        return n;
    }

    /** A run summing 0..count-1 in claims; the caller and helpers share it. */
    long long sharedSum (int count)
    {
        std::atomic<long long> total { 0 };
        ParallelWork::Queue queue (count, 7);
        ParallelWork::run (4, [&]
        {
            int begin = 0, end = 0;
            while (queue.next (begin, end))
            {
                long long part = 0;
                for (int i = begin; i < end; ++i)
                    part += i;
                total += part;
            }
        });
        return total.load();
    }

    constexpr long long expectedSum (int count) { return (long long) count * (count - 1) / 2; }
}

TEST (ParallelWork, ARunWithoutALeaseJoinsItsOwnHelpersBeforeReturning)
{
    const ForcedWorkers forced (4);
    const int before = threadsInProcess();

    EXPECT_EQ (sharedSum (10000), expectedSum (10000));
    EXPECT_EQ (threadsSettledAt (before), before);
}

TEST (ParallelWork, InstancesOnSeveralThreadsShareTheHelpersAndTheLastOneJoinsThem)
{
    const ForcedWorkers forced (4);
    const int before = threadsInProcess();

    // Leases come and go on four threads at once, in overlapping lifetimes,
    // each running work on the helpers while it holds them.
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::thread> owners;
        std::atomic<int> wrong { 0 };

        for (int t = 0; t < 4; ++t)
            owners.emplace_back ([&, t]
            {
                for (int i = 0; i < 5; ++i)
                {
                    std::optional<ParallelWork::Lease> lease (std::in_place);
                    for (int r = 0; r <= (t + i) % 3; ++r)
                        if (sharedSum (5000 + 100 * t) != expectedSum (5000 + 100 * t))
                            ++wrong;
                    lease.reset();
                }
            });

        for (auto& owner : owners)
            owner.join();

        EXPECT_EQ (wrong.load(), 0);
        EXPECT_EQ (threadsSettledAt (before), before) << "round " << round;
    }
}

TEST (ParallelWork, AProcessorKeepsTheHelpersUntilItIsDestroyed)
{
    const ForcedWorkers forced (3);
    DalkoAudioProcessor {}; // starts whatever threads the framework keeps for the process
    const int before = threadsInProcess();

    auto processor = std::make_unique<DalkoAudioProcessor>();
    const int withProcessor = threadsInProcess();

    EXPECT_EQ (sharedSum (20000), expectedSum (20000));
    EXPECT_GT (threadsInProcess(), withProcessor); // still asleep, waiting for the next load

    // Created on another thread: still the same pool.
    std::thread ([] { DalkoAudioProcessor second; EXPECT_EQ (sharedSum (3000), expectedSum (3000)); }).join();
    EXPECT_GT (threadsInProcess(), withProcessor);

    processor.reset();
    EXPECT_EQ (threadsSettledAt (before), before);
}
