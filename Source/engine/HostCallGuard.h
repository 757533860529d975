#pragma once

#include <juce_events/juce_events.h>

#include <optional>

/** Holds the message thread still between two messages for a scope, like
    juce::MessageManagerLock, but never waits for it without limit.

    On Linux, JUCE's VST3 and LV2 wrappers may run the message loop on a
    thread of their own, and the host then calls the state methods, the
    editor's creation and the destructor from its threads while the message
    thread runs timers. Holding the message thread keeps every timer (the
    processor's, the parameter tree's, the editor's) out of such a call.

    On the message thread, or on a thread that already holds the message
    manager's lock, this does nothing. Elsewhere it waits up to timeoutMs for
    the message thread to reach the lock; a message thread that does not come
    in that time is blocked (possibly waiting for this very call), so the
    wait gives up rather than deadlock, and holdsMessageThread() is false.
    Never use it on the audio thread. */
class ScopedMessageThreadLock
{
public:
    explicit ScopedMessageThreadLock (int timeoutMs);
    ~ScopedMessageThreadLock();

    /** True when this scope holds the message thread (false on the message
        thread itself, where there is nothing to hold, and after a timeout). */
    bool holdsMessageThread() const noexcept { return locked; }

private:
    juce::MessageManager::Lock lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedMessageThreadLock)
};

/** Serialises the host's calls that may arrive on any thread (state, editor
    creation, destruction) with the processor's own timer.

    A call takes a Scope: it holds the message thread (ScopedMessageThreadLock)
    and then the guard's lock. The timer only tries the guard's lock and skips
    its tick when a call holds it, so the message thread never waits for a
    host call; the lock still covers a tick that was running when a call gave
    up waiting for the message thread. The audio thread never touches this. */
class HostCallGuard
{
public:
    /** How long a host call on another thread waits for the message thread.
        Set before the host can call in (tests shorten it). */
    int messageThreadWaitMs = 3000;

    HostCallGuard();
    ~HostCallGuard();

    /** One host call, any thread but the audio thread. */
    class Scope
    {
    public:
        explicit Scope (HostCallGuard& guard);
        ~Scope();

    private:
        ScopedMessageThreadLock messageThread;
        const juce::ScopedLock engine;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** The timer's side, message thread: holds the guard for one tick when
        no host call is running. Never waits. */
    class TimerTick
    {
    public:
        explicit TimerTick (HostCallGuard& guard) : tryLock (guard.lock) {}

        /** False: a host call is running; skip this tick. */
        bool mayRun() const noexcept { return tryLock.isLocked(); }

    private:
        const juce::ScopedTryLock tryLock;

        JUCE_DECLARE_NON_COPYABLE (TimerTick)
    };

    /** The owner's destructor: enters a Scope that lasts until this guard is
        destroyed. Declared as the owner's first member, the guard goes last,
        so nothing on the message thread runs while the other members go. */
    void holdUntilDestroyed();

private:
    juce::CriticalSection lock;
    std::optional<Scope> destruction; // after lock: released before it goes

    JUCE_DECLARE_NON_COPYABLE (HostCallGuard)
};
