// The message-thread lock of host calls: it holds the message thread when it
// can, does nothing on the message thread, and gives up on a message thread
// that is blocked. Run under ThreadSanitizer too (scripts/test.d/40-tsan.sh).
#include <gtest/gtest.h>

#include "engine/HostCallGuard.h"
#include "support/MessageLoop.h"

#include <atomic>
#include <thread>

using namespace dalko::test;

namespace
{
    struct CountingTimer : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        std::atomic<int> ticks { 0 };
    };
}

TEST (HostCallThreads, MessageThreadLockDoesNothingOnTheMessageThread)
{
    const auto start = juce::Time::getMillisecondCounter();
    const ScopedMessageThreadLock lock (10000);
    EXPECT_FALSE (lock.holdsMessageThread());
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
}

TEST (HostCallThreads, MessageThreadLockKeepsTimersOutWhileHeld)
{
    CountingTimer timer;
    timer.startTimer (1);

    std::atomic<bool> done { false };
    std::atomic<int> ticksWhileHeld { -1 };

    std::thread other ([&]
    {
        {
            const ScopedMessageThreadLock lock (10000);
            EXPECT_TRUE (lock.holdsMessageThread());
            const int before = timer.ticks.load();
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            ticksWhileHeld.store (timer.ticks.load() - before);
        }
        done.store (true);
    });

    while (! done.load())
        runMessageLoopFor (5);
    other.join();

    EXPECT_EQ (ticksWhileHeld.load(), 0);

    const int after = timer.ticks.load();
    runMessageLoopFor (50);
    EXPECT_GT (timer.ticks.load(), after) << "the message thread did not come back";
    timer.stopTimer();
}

TEST (HostCallThreads, MessageThreadLockGivesUpOnABlockedMessageThread)
{
    std::atomic<bool> locked { true };
    std::atomic<juce::uint32> waited { 0 };

    // The message thread waits for this thread, which asks for it.
    std::thread other ([&]
    {
        const auto start = juce::Time::getMillisecondCounter();
        const ScopedMessageThreadLock lock (200);
        waited.store (juce::Time::getMillisecondCounter() - start);
        locked.store (lock.holdsMessageThread());
    });
    other.join();

    EXPECT_FALSE (locked.load());
    EXPECT_GE (waited.load(), 150u);

    // The posted message is taken back: running it now neither blocks nor locks.
    runMessageLoopFor (50);

    std::atomic<bool> lockedLater { false }, doneLater { false };
    std::thread again ([&]
    {
        lockedLater.store (ScopedMessageThreadLock (10000).holdsMessageThread());
        doneLater.store (true);
    });
    while (! doneLater.load())
        runMessageLoopFor (5);
    again.join();
    EXPECT_TRUE (lockedLater.load());
}
