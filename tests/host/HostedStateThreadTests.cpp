// The host restoring and saving a state that names a loop from a thread that
// is not the plug-in's message thread, again and again, while the plug-in's
// timer runs on its own message thread (JUCE's Linux wrappers run one when
// the host gives the plug-in no run loop).
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/OfflineHost.h"

#include <atomic>
#include <thread>

using namespace dalko::test;

namespace
{
    /** The same project with other settings, another active pattern and the
        sequencer off, so every restore changes parameters, patterns and the
        mirror's work. */
    juce::MemoryBlock variantOf (const juce::MemoryBlock& state)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (xml == nullptr)
            return {};

        xml->setAttribute ("dalkoActivePattern", 4);
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            if (id == "threshold") param->setAttribute ("value", 0.7);
            if (id == "bars")      param->setAttribute ("value", 2);
            if (id == "pitch")     param->setAttribute ("value", 5);
            if (id == "seqOn")     param->setAttribute ("value", 0);
        }

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }
}

TEST_P (Hosted, RestoresALoopFromAnotherThreadAgainAndAgain)
{
    const double rate = 44100.0, bpm = 120.0;
    const int blockSize = 512, numBlocks = 120;

    auto folder = juce::File::createTempFile ("hosted-threads");
    ASSERT_TRUE (folder.createDirectory());
    juce::MemoryBlock state, expected;
    juce::String toolOutput;
    ASSERT_TRUE (makeEngineSession (folder, rate, blockSize, numBlocks, bpm, state, expected, toolOutput)) << toolOutput;

    const auto variant = variantOf (state);
    ASSERT_GT (variant.getSize(), 0u);
    const auto wrapped = wrapForHost (GetParam(), *plugin, state);
    const auto wrappedVariant = wrapForHost (GetParam(), *plugin, variant);

    std::atomic<bool> done { false };
    std::atomic<int> restores { 0 };

    // A host's worker thread: every restore loads the loop again, while the
    // plug-in's timer mirrors and re-slices what the previous one left.
    std::thread worker ([&]
    {
        for (int i = 0; i < 24; ++i)
        {
            const auto& block = (i % 2) == 0 ? wrappedVariant : wrapped;
            plugin->setStateInformation (block.getData(), (int) block.getSize());
            ++restores;

            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
            EXPECT_GT (saved.getSize(), 0u);
            std::this_thread::sleep_for (std::chrono::milliseconds (i % 3 * 10));
        }
        done.store (true);
    });

    while (! done.load())
        runMessageLoopFor (5);
    worker.join();
    EXPECT_EQ (restores.load(), 24);

    // The last restore took the original project: it still plays exactly as
    // the engine plays it.
    const auto compared = playAndCompare (*plugin, rate, blockSize, numBlocks, bpm, expected);
    folder.deleteRecursively();

    EXPECT_GT (compared.energy, 1.0);
    EXPECT_LT (compared.maxError, 1.0e-5) << "first mismatch at output sample " << compared.firstMismatch;
}
