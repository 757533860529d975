// A host may unload the library as soon as its last instance is gone: by then
// no helper thread the plug-in started may be left running its code.
#include <gtest/gtest.h>

#include "host/HostedPlugin.h"

#include <chrono>
#include <thread>

using namespace dalko::test;

namespace
{
    int helperThreads()
    {
        int n = 0;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == "Dalko helper")
                ++n;
        return n;
    }

    /** A joined thread leaves the process list a moment after join returns. */
    int helperThreadsSettled()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        int n = helperThreads();
        while (n != 0 && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::yield();
            n = helperThreads();
        }
        return n;
    }

    /** Thirty seconds of stereo noise: long enough to be decoded on helper threads. */
    juce::File writeLongLoop (const juce::File& folder)
    {
        const int rate = 44100, length = 30 * rate;
        juce::AudioBuffer<float> loop (2, length);
        juce::Random noise (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                loop.setSample (ch, i, (noise.nextFloat() - 0.5f) * (i % 22050 < 2000 ? 1.0f : 0.05f));

        auto file = folder.getChildFile ("long.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (loop, 0, length);
        return file;
    }
}

TEST_P (Hosted, LeavesNoHelperThreadOnceItsInstancesAreGone)
{
    auto folder = juce::File::createTempFile ("hosted-helpers");
    ASSERT_TRUE (folder.createDirectory());
    const auto loop = writeLongLoop (folder);
    const auto stateFile = folder.getChildFile ("state.bin");

    juce::String toolOutput;
    ASSERT_TRUE (runTool ({ "make-state", loop.getFullPathName(), stateFile.getFullPathName() }, toolOutput)) << toolOutput;
    juce::MemoryBlock state;
    ASSERT_TRUE (stateFile.loadFileAsData (state));

    // Two instances restore the long loop; the helpers they share stay asleep
    // until the second one goes.
    juce::String error;
    auto second = instantiate (manager, GetParam(), error);
    ASSERT_NE (second, nullptr) << error;

    for (auto* instance : { plugin.get(), second.get() })
    {
        const auto wrapped = wrapForHost (GetParam(), *instance, state);
        instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }

    EXPECT_GT (helperThreads(), 0) << "the long loop loaded on one thread: the test would prove nothing";

    plugin.reset();
    EXPECT_GT (helperThreads(), 0);

    second.reset();
    EXPECT_EQ (helperThreadsSettled(), 0);
    folder.deleteRecursively();
}
