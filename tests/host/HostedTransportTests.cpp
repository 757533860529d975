// The built VST3 and LV2 under hosts that report their transport only in
// part (see TransportReporting): through the format's own wrapper the plug-in
// plays exactly what the engine plays in-process under the same host, and its
// steps sound where they sound under a host reporting exact positions.
#include "host/HostedPlugin.h"
#include "support/OfflineHost.h"

using namespace dalko::test;

namespace
{
    constexpr double rate = 44100.0;
    constexpr double bpm = 100.0; // exact in single precision, as LV2 carries it
    constexpr int blockSize = 512;
    constexpr juce::int64 beat = 26460;
    constexpr juce::int64 hostStart = 10240;
    constexpr juce::int64 relocation = 143360;
    constexpr int numBlocks = (int) ((relocation + 8 * beat + beat / 8) / blockSize) + 1;

    /** A VST3 host hands every block a process context with its time, so only
        the beat position can be missing or rounded there; LV2 hosts may send
        a position only when it changes, or without beat and time. */
    std::vector<TransportReporting> reportingsOf (const Format& format)
    {
        using R = TransportReporting;
        if (format.formatName == "VST3")
            return { R::exact, R::ticks1920, R::timeOnly };
        return { R::exact, R::ticks1920, R::timeOnly, R::tempoOnly, R::onChange, R::onChangeTimeOnly };
    }

    std::vector<TransportChange> timelineFor (TransportReporting reporting)
    {
        return startAndRelocate (reporting, hostStart, 0, relocation, 4 * beat);
    }

    /** Where each sounding step begins: the first sample above the threshold after a quiet stretch. */
    std::vector<int> onsets (const float* samples, int numSamples, int stride)
    {
        std::vector<int> found;
        int quiet = 1000;
        for (int i = 0; i < numSamples; ++i)
        {
            if (std::abs (samples[(size_t) i * (size_t) stride]) > 1.0e-3f)
            {
                if (quiet >= 1000)
                    found.push_back (i);
                quiet = 0;
            }
            else
            {
                ++quiet;
            }
        }
        return found;
    }

    class HostedTransport : public ::testing::TestWithParam<Format>
    {
    protected:
        void SetUp() override
        {
            manager.addDefaultFormats();
            folder = juce::File::createTempFile ("hostedTransport");
            ASSERT_TRUE (folder.createDirectory());
            stateFile = folder.getChildFile ("state.bin");

            juce::String output;
            ASSERT_TRUE (runTool ({ "make-state", writeClickLoop (folder).getFullPathName(), stateFile.getFullPathName() }, output)) << output;
            ASSERT_TRUE (stateFile.loadFileAsData (state));
        }

        void TearDown() override { folder.deleteRecursively(); }

        /** The engine's own render of the session under a host of that kind,
            following the timeline `timelineOf` gives, interleaved stereo. */
        juce::MemoryBlock engineRender (TransportReporting reporting, TransportReporting timelineOf)
        {
            const auto file = folder.getChildFile (juce::String ("engine.raw"));
            juce::String output;
            juce::MemoryBlock samples;
            EXPECT_TRUE (runTool ({ "render", stateFile.getFullPathName(), file.getFullPathName(), juce::String (rate),
                                    juce::String (blockSize), juce::String (numBlocks), juce::String (bpm),
                                    toString (reporting), toString (timelineFor (timelineOf)) }, output)) << output;
            EXPECT_TRUE (file.loadFileAsData (samples));
            EXPECT_EQ (samples.getSize(), sizeof (float) * 2 * (size_t) (blockSize * numBlocks));
            return samples;
        }

        /** A fresh instance of the built plug-in, restored from the state, rendering the session. */
        juce::AudioBuffer<float> hostedRender (TransportReporting reporting)
        {
            juce::String error;
            auto plugin = instantiate (manager, GetParam(), error);
            if (plugin == nullptr)
            {
                ADD_FAILURE() << error;
                return {};
            }

            const auto wrapped = wrapForHost (GetParam(), *plugin, state);
            plugin->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

            juce::AudioBuffer<float> output;
            {
                OfflineHost host (*plugin, rate, 2, blockSize);
                host.playHead.bpm = bpm;
                host.playHead.reportLike (reporting);
                followTimeline (host, timelineFor (reporting));
                output = host.render (blockSize * numBlocks, { blockSize });
            }
            plugin->releaseResources();
            return output;
        }

        juce::AudioPluginFormatManager manager;
        juce::File folder, stateFile;
        juce::MemoryBlock state;
    };
}

TEST_P (HostedTransport, PlaysLikeTheEngineAndInTimeUnderEachKindOfHostTransport)
{
    for (const auto reporting : reportingsOf (GetParam()))
    {
        SCOPED_TRACE (toString (reporting));
        const auto ideal = engineRender (TransportReporting::exact, reporting);
        const auto idealOnsets = onsets (static_cast<const float*> (ideal.getData()), blockSize * numBlocks, 2);
        ASSERT_GT (idealOnsets.size(), 20u) << "the engine played too little: the comparison would prove little";

        const auto expected = engineRender (reporting, reporting);
        const auto output = hostedRender (reporting);
        ASSERT_EQ (output.getNumSamples(), blockSize * numBlocks);

        // Sample for sample what the engine plays under the same host.
        const auto* want = static_cast<const float*> (expected.getData());
        double maxError = 0.0;
        int firstMismatch = -1;
        for (int i = 0; i < output.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto error = std::abs ((double) output.getSample (ch, i) - (double) want[(size_t) i * 2 + (size_t) ch]);
                if (error > 1.0e-5 && firstMismatch < 0)
                    firstMismatch = i;
                maxError = std::max (maxError, error);
            }
        EXPECT_LT (maxError, 1.0e-5) << "first mismatch at output sample " << firstMismatch;

        // Every step once, where it sounds under an exact host.
        const auto heard = onsets (output.getReadPointer (0), output.getNumSamples(), 1);
        ASSERT_EQ (heard.size(), idealOnsets.size()) << ::testing::PrintToString (heard);
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR (heard[i], idealOnsets[i], 1) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedTransport, bothFormats(), formatLabel);
