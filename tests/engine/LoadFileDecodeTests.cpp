/*
 * Writes noise to WAV and AIFF files, decodes each file once with a plain JUCE reader and compares
 * the result bit for bit with the buffer loadFile installs. The comparison is repeated for several
 * worker counts, which ForcedWorkers sets through a value shared by the whole program and clears
 * again at the end of its scope.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/ParallelWork.h"
#include "support/AudioFixtures.h"

#include <cstring>

using namespace dalko::test;

// PCM files are read in pieces, on several threads when long: the loaded
// samples must be exactly those of one plain read of the whole file into a
// cleared buffer, whatever the split.

namespace
{
    struct ForcedWorkers
    {
        explicit ForcedWorkers (int n) { ParallelWork::forcedWorkers().store (n); }
        // Stores 0 rather than the earlier value, so these scopes must not be nested.
        ~ForcedWorkers() { ParallelWork::forcedWorkers().store (0); }
    };

    /** Full-scale noise, different on every channel, so every bit of the conversion shows. */
    float noise (int ch, int i)
    {
        // Unsigned 32-bit arithmetic wraps by definition, so the hash is the same on every
        // platform.
        auto h = (juce::uint32) i * 2654435761u ^ ((juce::uint32) ch * 40503u + 17u);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // The low 24 bits are spread over the full range: 0 gives -1 and 0xffffff gives 1 to
        // within a 24-bit step.
        return (float) ((double) (h & 0xffffff) / (double) 0x7fffff - 1.0);
    }

    juce::AudioBuffer<float> plainDecode (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        buffer.clear();
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    void expectSameBits (const juce::AudioBuffer<float>& got, const juce::AudioBuffer<float>& expected)
    {
        ASSERT_EQ (got.getNumChannels(), expected.getNumChannels());
        // Equal sizes must be settled before memcmp, which would otherwise read past the shorter
        // buffer. Comparing bytes also tells 0 from -0, which == does not.
        ASSERT_EQ (got.getNumSamples(), expected.getNumSamples());

        for (int ch = 0; ch < got.getNumChannels(); ++ch)
            EXPECT_EQ (std::memcmp (got.getReadPointer (ch), expected.getReadPointer (ch),
                                    sizeof (float) * (size_t) got.getNumSamples()), 0) << "channel " << ch;
    }
}

TEST (LoadFileDecode, PcmFilesLoadTheSamplesOfOnePlainReadWhateverTheSplit)
{
    TempFolder tmp;

    // Lengths of 32767, 32769 and 65536 lie on or next to powers of two, where a split is
    // likeliest to lose a sample. keepBytes of 0 leaves the file whole.
    const struct { const char* name; bool aiff; int channels, bits, length; juce::int64 keepBytes; } cases[] = {
        { "stereo16.wav", false, 2, 16, 100001, 0 },
        { "mono24.wav", false, 1, 24, 32769, 0 },
        { "three32f.wav", false, 3, 32, 65536, 0 },
        { "single.wav", false, 2, 16, 1, 0 },
        { "stereo16.aiff", true, 2, 16, 70000, 0 },
        { "mono24.aiff", true, 1, 24, 32767, 0 },
        // The header claims every sample; the data stops part-way through a piece.
        { "cut.wav", false, 2, 16, 100001, 44 + 4 * 50000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp.file (c.name);
        ASSERT_TRUE (c.aiff ? writeAudio<juce::AiffAudioFormat> (file, c.channels, c.length, 44100.0, c.bits, noise)
                            : writeAudio<juce::WavAudioFormat> (file, c.channels, c.length, 44100.0, c.bits, noise));
        if (c.keepBytes > 0)
            truncateFile (file, c.keepBytes);

        // Decoded after the cut, so both sides read the same bytes.
        const auto expected = plainDecode (file);

        for (const int threads : { 0, 1, 3 })
        {
            SCOPED_TRACE (testing::Message() << "threads " << threads);
            // Made before the processor and so destroyed after it: the count holds for the
            // processor's whole life.
            const ForcedWorkers forced (threads);
            DalkoAudioProcessor p;
            ASSERT_EQ (p.loadFile (file, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
            expectSameBits (p.scenes[0].sample->source->buffer, expected);
        }
    }
}
