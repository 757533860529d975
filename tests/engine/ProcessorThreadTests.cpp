// The host calling the state methods and the destructor from a thread of its
// own while the message thread runs the processor's timer, as JUCE's Linux
// VST3 and LV2 wrappers allow. Built once more with ThreadSanitizer in CI,
// which selects this suite by name (scripts/test.d/40-tsan.sh).
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/MessageLoop.h"
#include "support/ProcessorAccess.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

using namespace dalko::test;

namespace
{
    juce::MemoryBlock stateOf (DalkoAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** Keeps the message thread's timer busy: every tick then has something
        to re-slice, a tempo to recompute or a pattern to mirror. */
    void raiseTimerWork (DalkoAudioProcessor& p, juce::Random& rng)
    {
        p.resliceActivePending.store (rng.nextBool());
        p.bpmDirty.store (true);
        p.activePattern.store (rng.nextInt (DalkoAudioProcessor::numScenes));
        p.sceneReslicePending[(size_t) rng.nextInt (DalkoAudioProcessor::numScenes)].store (true);
        p.resliceOthersPending.store (true);
    }

    /** Two saved states of one loop that differ in every per-pattern
        parameter, the active pattern and the slicing. */
    struct TwoStates
    {
        TwoStates()
        {
            wav = folder.file ("break.wav");
            writeWav (wav, 2, 44100);

            DalkoAudioProcessor p;
            p.loadFile (wav, DalkoAudioProcessor::freshBank);
            first = stateOf (p);

            p.activePattern.store (5);
            p.scenes[5].setSlicingValues ({ 0.7f, true, 3, 2 });
            p.scenes[5].setPlaybackValues ({ 5.0f, 20.0f, 80.0f, 0.5f, true, false });
            p.mirrorActivePatternToApvts();
            second = stateOf (p);
        }

        TempFolder folder;
        juce::File wav;
        juce::MemoryBlock first, second;
    };
}

TEST (ProcessorThreads, StateCallsFromAHostThreadWhileTheTimerRuns)
{
    TwoStates states;

    DalkoAudioProcessor p;
    p.setStateInformation (states.first.getData(), (int) states.first.getSize());
    ASSERT_FALSE (p.sampleMissing.load());

    std::atomic<bool> done { false };
    std::atomic<int> restores { 0 };

    // The host's own thread saving and restoring, alternating two projects.
    std::thread host ([&]
    {
        const auto end = juce::Time::getMillisecondCounter() + 1200;
        while (juce::Time::getMillisecondCounter() < end || restores.load() < 6)
        {
            const auto& state = (restores.load() % 2) == 0 ? states.second : states.first;
            p.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;

            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            EXPECT_GT (saved.getSize(), 9u);
        }
        done.store (true);
    });

    // The message thread: the timer ticks with work to do, and JUCE's
    // parameter tree flushes into the undo history.
    juce::Random rng (5);
    while (! done.load())
    {
        raiseTimerWork (p, rng);
        runMessageLoopFor (5);
    }
    host.join();
    runMessageLoopFor (100);

    EXPECT_GE (restores.load(), 6);

    // The last restore took the first state; restoring it again from here
    // gives what a fresh instance gets.
    DalkoAudioProcessor fresh;
    fresh.setStateInformation (states.first.getData(), (int) states.first.getSize());
    p.setStateInformation (states.first.getData(), (int) states.first.getSize());
    EXPECT_EQ (p.encodeSceneSlices(), fresh.encodeSceneSlices());
    EXPECT_EQ (p.encodePatterns(), fresh.encodePatterns());
    EXPECT_EQ (p.encodeSceneParams(), fresh.encodeSceneParams());
}

TEST (ProcessorThreads, DestroyedOnAHostThreadWhileTheTimerTicks)
{
    const auto loop = makeClickLoop();
    const juce::Array<int> slices { 0, 11025, 22050, 33075, 44100, 55125, 66150, 77175 };

    std::mutex m;
    std::deque<DalkoAudioProcessor*> toDelete;
    std::atomic<int> deleted { 0 };
    constexpr int count = 12;

    // The host deletes each instance as soon as it has one.
    std::thread host ([&]
    {
        while (deleted.load() < count)
        {
            DalkoAudioProcessor* next = nullptr;
            {
                const std::lock_guard<std::mutex> l (m);
                if (! toDelete.empty())
                {
                    next = toDelete.front();
                    toDelete.pop_front();
                }
            }

            if (next == nullptr)
            {
                std::this_thread::yield();
                continue;
            }

            delete next;
            ++deleted;
        }
    });

    juce::Random rng (11);
    for (int i = 0; i < count; ++i)
    {
        auto* p = new DalkoAudioProcessor();
        installLoop (*p, loop, slices);

        // Let the timer start working on it, then hand it over mid-tick.
        raiseTimerWork (*p, rng);
        runMessageLoopFor (40 + rng.nextInt (30));
        raiseTimerWork (*p, rng);

        const std::lock_guard<std::mutex> l (m);
        toDelete.push_back (p);
    }

    while (deleted.load() < count)
        runMessageLoopFor (5);

    host.join();
    EXPECT_EQ (deleted.load(), count);
}

TEST (ProcessorThreads, HostCallsGiveUpWaitingForABlockedMessageThread)
{
    TwoStates states;
    auto* p = new DalkoAudioProcessor();
    p->setStateInformation (states.first.getData(), (int) states.first.getSize());
    auto& guard = DalkoProcessorTestAccess::hostCalls (*p);
    guard.messageThreadWaitMs = 150;
    const auto start = juce::Time::getMillisecondCounter();

    // The message thread waits for the host's thread, which calls in: each
    // call must give up waiting for the message thread instead of deadlock.
    std::atomic<bool> finished { false };
    juce::MemoryBlock saved;
    std::thread host ([&]
    {
        p->setStateInformation (states.second.getData(), (int) states.second.getSize());
        p->getStateInformation (saved);
        delete p;
        finished.store (true);
    });

    const auto limit = start + 5000;
    while (! finished.load() && juce::Time::getMillisecondCounter() < limit)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_TRUE (finished.load()) << "a host call waited for the blocked message thread";
    while (! finished.load())
        runMessageLoopFor (10);
    host.join();
    EXPECT_GT (saved.getSize(), 9u);

    // The messages the calls posted and took back run harmlessly now.
    runMessageLoopFor (50);
}
