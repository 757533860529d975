// libFuzzer harness over loop files: the first input byte picks WAV or AIFF,
// the rest is the file. Each run loads it into a fresh processor holding a
// short loop. Whatever the header claims, the load must finish without
// allocating more than the file can carry (run with -malloc_limit_mb and
// -rss_limit_mb), and a loop it installs holds only finite samples and is
// no longer than the longest loop.
#include "PluginProcessor.h"
#include "engine/LoopFiles.h"

#include "FuzzFixture.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
    juce::File tempFile (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    }

    juce::File fixtureLoop() { return tempFile ("dalko-loop-fuzz-fixture.wav"); }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    dalko::fuzz::start (fixtureLoop());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    const auto file = tempFile ((data[0] & 1) != 0 ? "dalko-loop-fuzz.aiff" : "dalko-loop-fuzz.wav");
    if (! file.replaceWithData (data + 1, size - 1))
        return 0;

    DalkoAudioProcessor p;
    p.loadFile (fixtureLoop(), DalkoAudioProcessor::freshBank);
    const auto previous = p.scenes[0].sample->source;

    const auto result = p.loadFile (file, DalkoAudioProcessor::freshBank);
    const auto& source = p.scenes[0].sample->source;

    if ((result == DalkoAudioProcessor::LoadResult::loaded) == (source == previous))
        __builtin_trap();

    const auto& buffer = source->buffer;
    if (buffer.getNumSamples() > LoopFiles::maxFrames (source->sampleRate))
        __builtin_trap();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                __builtin_trap();

    return 0;
}
