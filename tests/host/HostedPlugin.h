// What the hosting tests share: loading the built VST3 and LV2 bundles the
// way a DAW does, a fixture per format, a test loop, and the hosts' state
// envelopes.
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "support/OfflineHost.h"

#include <algorithm>
#include <cmath>

namespace dalko::test
{
    struct Format
    {
        const char* label;
        juce::String formatName;
        juce::String identifier;
    };

    inline void PrintTo (const Format& f, std::ostream* os) { *os << f.label; }

    inline std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormatManager& manager,
                                                            const Format& format, juce::String& error)
    {
        for (auto* f : manager.getFormats())
        {
            if (f->getName() != format.formatName)
                continue;

            // LV2 plug-ins are found by URI once their folder has been scanned.
            if (format.formatName == "LV2")
                f->searchPathsForPlugins (juce::FileSearchPath (juce::File (DALKO_LV2_BUNDLE).getParentDirectory().getFullPathName()),
                                          true, false);

            juce::OwnedArray<juce::PluginDescription> found;
            f->findAllTypesForFile (found, format.identifier);
            if (found.isEmpty())
            {
                error = "no plug-in found at " + format.identifier;
                return nullptr;
            }

            return manager.createPluginInstance (*found[0], 44100.0, 512, error);
        }

        error = "format not available: " + format.formatName;
        return nullptr;
    }

    class Hosted : public ::testing::TestWithParam<Format>
    {
    protected:
        void SetUp() override
        {
            manager.addDefaultFormats();
            juce::String error;
            plugin = instantiate (manager, GetParam(), error);
            ASSERT_NE (plugin, nullptr) << error;
        }

        void TearDown() override { plugin.reset(); }

        juce::AudioPluginFormatManager manager;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };

    /** A two-second stereo loop at 44.1 kHz with eight clicks of distinct
        height, so that each slice is recognisable in the output. */
    inline juce::File writeClickLoop (const juce::File& folder)
    {
        const int rate = 44100, length = 2 * rate;
        juce::AudioBuffer<float> loop (2, length);
        loop.clear();
        for (int click = 0; click < 8; ++click)
            for (int i = 0; i < 400; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    loop.setSample (ch, click * (length / 8) + i,
                                    (0.2f + 0.1f * (float) click) * std::exp (-(float) i / 60.0f) * (i % 2 == 0 ? 1.0f : -1.0f));

        auto file = folder.getChildFile ("clicks.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (loop, 0, length);
        return file;
    }

    /** A host stores a plug-in's state in its format's own envelope: JUCE's
        VST3 host an XML block holding the component state, its LV2 host a
        Turtle preset holding the state string. Puts our block into one. */
    inline juce::MemoryBlock wrapForHost (const Format& format, juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        juce::MemoryBlock wrapped;

        if (format.formatName == "VST3")
        {
            juce::XmlElement envelope ("VST3PluginState");
            envelope.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (envelope, wrapped);
            return wrapped;
        }

        plugin.getStateInformation (wrapped);
        auto turtle = wrapped.toString();
        const juce::String key = ":StateString> \"";
        const auto start = turtle.indexOf (key) + key.length();
        const auto end = turtle.indexOfChar (start, '"');
        turtle = turtle.replaceSection (start, end - start, state.toBase64Encoding());
        wrapped.reset();
        wrapped.append (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8() + 1);
        return wrapped;
    }

    inline bool runTool (const juce::StringArray& args, juce::String& output)
    {
        juce::ChildProcess tool;
        juce::StringArray command { DALKO_RENDER_TOOL };
        command.addArray (args);
        if (! tool.start (command))
            return false;
        output = tool.readAllProcessOutput();
        return tool.waitForProcessToFinish (60000) && tool.getExitCode() == 0;
    }

    /** A saved state naming writeClickLoop's loop in folder, and the
        engine's own render of it under an exact host, interleaved stereo,
        both made by the render tool in a process of their own. False, with
        the tool's words in output, when either step fails. */
    inline bool makeEngineSession (const juce::File& folder, double rate, int blockSize, int numBlocks, double bpm,
                                   juce::MemoryBlock& state, juce::MemoryBlock& expected, juce::String& output)
    {
        const auto loop = writeClickLoop (folder);
        const auto stateFile = folder.getChildFile ("state.bin");
        const auto expectedFile = folder.getChildFile ("expected.raw");

        return runTool ({ "make-state", loop.getFullPathName(), stateFile.getFullPathName() }, output)
            && runTool ({ "render", stateFile.getFullPathName(), expectedFile.getFullPathName(), juce::String (rate),
                          juce::String (blockSize), juce::String (numBlocks), juce::String (bpm) }, output)
            && stateFile.loadFileAsData (state)
            && expectedFile.loadFileAsData (expected);
    }

    /** How a hosted render compares with the engine's own. */
    struct RenderComparison
    {
        double energy = 0.0;     // of the engine's render: near 0 proves nothing
        double maxError = 0.0;
        int firstMismatch = -1;  // the first output sample off by more than 1e-5
    };

    /** Plays the hosted plug-in through the offline host, playing at bpm
        from beat 0, and compares it with the engine's interleaved stereo
        render in expected. */
    inline RenderComparison playAndCompare (juce::AudioPluginInstance& plugin, double rate, int blockSize, int numBlocks,
                                            double bpm, const juce::MemoryBlock& expected)
    {
        juce::AudioBuffer<float> output;
        {
            OfflineHost host (plugin, rate, 2, blockSize);
            host.playHead.bpm = bpm;
            host.playHead.playing = true;
            output = host.render (blockSize * numBlocks, { blockSize });
        }
        plugin.releaseResources();

        RenderComparison result;
        const auto* want = static_cast<const float*> (expected.getData());
        const auto frames = std::min (output.getNumSamples(), (int) (expected.getSize() / (2 * sizeof (float))));
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto expectedSample = (double) want[(size_t) i * 2 + (size_t) ch];
                const auto error = std::abs ((double) output.getSample (ch, i) - expectedSample);
                result.energy += expectedSample * expectedSample;
                if (error > 1.0e-5 && result.firstMismatch < 0)
                    result.firstMismatch = i;
                result.maxError = std::max (result.maxError, error);
            }
        return result;
    }

    /** Both formats, for INSTANTIATE_TEST_SUITE_P. */
    inline auto bothFormats()
    {
        return ::testing::Values (Format { "VST3", "VST3", DALKO_VST3_BUNDLE },
                                  Format { "LV2", "LV2", DALKO_LV2_URI });
    }

    inline std::string formatLabel (const ::testing::TestParamInfo<Format>& info) { return info.param.label; }
}
