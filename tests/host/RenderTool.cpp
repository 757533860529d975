// The in-process engine as a command-line tool, so that the hosting tests can
// compare a hosted plug-in's output with the engine's own for the same input.
//
//   DalkoRenderTool make-state <loop.wav> <state.bin>
//       loads the loop with a fresh bank, switches the sequencer on and saves
//       the state block.
//   DalkoRenderTool render <state.bin> <out.raw> <sampleRate> <blockSize> <numBlocks> <bpm> [<reporting> <timeline>]
//       restores the state and renders numBlocks blocks of a playing transport
//       from beat 0, writing interleaved stereo float samples. With a
//       reporting (see TransportReporting) and a timeline (see
//       timelineFromString), the play head reports like that kind of host
//       and follows the timeline instead.
#include "PluginProcessor.h"
#include "support/OfflineHost.h"

#include <iostream>

namespace
{
    int makeState (const juce::String& loopPath, const juce::String& statePath)
    {
        DalkoAudioProcessor processor;
        if (const auto result = processor.loadFile (juce::File (loopPath), DalkoAudioProcessor::freshBank); result != DalkoAudioProcessor::LoadResult::loaded)
        {
            std::cerr << "loadFile returned " << (int) result << "\n";
            return 1;
        }

        processor.apvts.getParameter ("seqOn")->setValueNotifyingHost (1.0f);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return juce::File (statePath).replaceWithData (state.getData(), state.getSize()) ? 0 : 1;
    }

    int render (const juce::StringArray& args)
    {
        juce::MemoryBlock state;
        if (! juce::File (args[2]).loadFileAsData (state))
            return 1;

        const auto sampleRate = args[4].getDoubleValue();
        const auto blockSize = args[5].getIntValue();
        const auto numBlocks = args[6].getIntValue();
        const auto bpm = args[7].getDoubleValue();

        DalkoAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());

        dalko::test::OfflineHost host (processor, sampleRate, 2, blockSize);
        host.playHead.bpm = bpm;
        host.playHead.playing = true;

        if (args.size() == 10)
        {
            host.playHead.reportLike (dalko::test::transportReportingFromString (args[8]));
            dalko::test::followTimeline (host, dalko::test::timelineFromString (args[9]));
        }
        const auto output = host.render (blockSize * numBlocks, { blockSize });

        juce::FileOutputStream out { juce::File (args[3]) };
        out.setPosition (0);
        out.truncate();
        for (int i = 0; i < output.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                out.writeFloat (output.getSample (ch, i));
        return out.getStatus().wasOk() ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args (argv, argc);

    if (args.size() == 4 && args[1] == "make-state")
        return makeState (args[2], args[3]);
    if ((args.size() == 8 || args.size() == 10) && args[1] == "render")
        return render (args);

    std::cerr << "usage: DalkoRenderTool make-state <loop.wav> <state.bin> | render <state.bin> <out.raw> <rate> <block> <blocks> <bpm> [<reporting> <timeline>]\n";
    return 2;
}
