// libFuzzer harness over preset reading: the input is the whole preset file.
// Each run writes it into the presets folder of a fresh processor holding a
// short loop, reads its loop path and plans the choice as the panel does,
// then applies it. Whatever the file holds, no parameter may end up NaN or
// infinite (an attached slider would re-post such a value forever).
#include "PluginProcessor.h"
#include "ui/panel/DalkoPresetManager.h"
#include "ui/panel/PresetChoice.h"
#include "ui/panel/PresetFiles.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
    juce::File fixtureLoop()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dalko-preset-fuzz-loop.wav");
    }

    void writeFixtureLoop()
    {
        const auto file = fixtureLoop();
        file.deleteFile();
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        if (writer == nullptr)
            return;
        stream.release();

        juce::AudioBuffer<float> buffer (1, 4000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, (i % 1000) < 100 ? std::sin ((float) i * 0.2f) : 0.0f);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: libFuzzer exits through exit(), after which JUCE's
    // shutdown would run against already destroyed statics.
    juce::initialiseJuce_GUI();
    writeFixtureLoop();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    DalkoAudioProcessor p;
    p.loadFile (fixtureLoop(), DalkoAudioProcessor::freshBank);
    DalkoPresetManager manager (p);

    const auto folder = manager.getPresetsDir();
    folder.createDirectory();
    const auto file = PresetFiles::fileFor (folder, "fuzz");
    if (! file.replaceWithData (data, size))
        return 0;

    // The plan only looks at the path; the load is started without the
    // preset's loop, which could name any file on this machine.
    PresetChoice::plan (p, PresetFiles::readSamplePath (file, "Parameters"));
    PresetChoice::startLoad (manager, "fuzz", {});

    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            __builtin_trap();

    // Whatever was read must save again, as a preset and as a state.
    PresetFiles::makePresetTree (p).createXml();
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    return 0;
}
