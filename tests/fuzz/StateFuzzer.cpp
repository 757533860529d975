// libFuzzer harness over the saved-state reader and the three scene-string
// decoders. The first input byte picks the entry; the rest is its input.
// Each run uses a fresh processor that holds a short loop, so slice and
// tempo decoding have data to work on.
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace
{
    juce::File fixtureLoop()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dalko-fuzz-loop.wav");
    }

    void writeFixtureLoop()
    {
        const auto file = fixtureLoop();
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return;
        stream->setPosition (0);
        stream->truncate();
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
    if (size < 1)
        return 0;

    DalkoAudioProcessor p;
    p.loadFile (fixtureLoop(), DalkoAudioProcessor::freshBank);

    const auto* body = data + 1;
    const int bodySize = (int) std::min<std::size_t> (size - 1, 1 << 20);
    // A juce::String always holds valid UTF-8; the decoders rely on that.
    const auto* chars = reinterpret_cast<const char*> (body);
    const bool validText = juce::CharPointer_UTF8::isValidString (chars, bodySize);
    const auto text = validText ? juce::String::fromUTF8 (chars, bodySize) : juce::String();

    switch (data[0] % 4)
    {
        case 0: p.setStateInformation (body, bodySize); break;
        case 1: p.decodePatterns (text); break;
        case 2: p.decodeSceneParams (text); break;
        default: p.decodeSceneSlices (text); break;
    }

    // Whatever was read lies in the host parameters' ranges, which the
    // slicer and the voices rely on.
    const auto inRange = [&p] (const char* id, double value)
    {
        const auto& range = p.apvts.getParameter (id)->getNormalisableRange();
        return value >= range.start && value <= range.end; // false for NaN
    };
    for (const auto& s : p.scenes)
        if (! (inRange ("threshold", s.threshold.load()) && inRange ("gridDiv", s.gridDiv.load())
               && inRange ("bars", s.bars.load()) && inRange ("pitch", s.pitch.load())
               && inRange ("attack", s.attack.load()) && inRange ("release", s.release.load())
               && inRange ("chance", s.chance.load())))
            __builtin_trap();

    // Whatever was read must save again.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    return 0;
}
