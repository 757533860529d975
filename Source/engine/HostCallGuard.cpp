#include "engine/HostCallGuard.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

ScopedMessageThreadLock::ScopedMessageThreadLock (int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
        return;

    // JUCE's lock posts a message and waits for the message thread to run it,
    // without a limit; a helper aborts the wait when the time is up. JUCE
    // takes back its posted message by itself after an abort.
    std::mutex m;
    std::condition_variable settledSignal;
    bool settled = false;

    std::thread watchdog;
    try
    {
        watchdog = std::thread ([&]
        {
            std::unique_lock<std::mutex> l (m);
            if (! settledSignal.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return settled; }))
                lock.abort();
        });
    }
    catch (const std::system_error&)
    {
        // Nothing could bound the wait (this may be a destructor, where a
        // throw would end the host): go on as after a timeout.
        return;
    }

    locked = lock.tryEnter();

    {
        const std::lock_guard<std::mutex> l (m);
        settled = true;
    }
    settledSignal.notify_one();
    watchdog.join();
}

ScopedMessageThreadLock::~ScopedMessageThreadLock()
{
    if (locked)
        lock.exit();
}

//==============================================================================
HostCallGuard::HostCallGuard() = default;
HostCallGuard::~HostCallGuard() = default;

HostCallGuard::Scope::Scope (HostCallGuard& guard)
    : messageThread (guard.messageThreadWaitMs),
      engine (guard.lock)
{
}

HostCallGuard::Scope::~Scope() = default;

void HostCallGuard::holdUntilDestroyed()
{
    if (! destruction.has_value())
        destruction.emplace (*this);
}
