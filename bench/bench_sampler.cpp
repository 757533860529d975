// Sixteen sounding voices rendering one second at 48 kHz: Dalko's slice voices
// in plain and grain mode beside two baselines playing the same audio, one
// semitone up, in 512-sample blocks:
//   - JUCE's Synthesiser with sixteen SamplerVoices (linear interpolation, so
//     less work per sample than a four-point voice);
//   - the equal-work baseline: the same slice through sixteen pairs of
//     juce::CatmullRomInterpolator (four-point, like Dalko's), a block at a
//     time, added into the output with the voice's gain.
//
// Read: each iteration is one second of audio, so "x_realtime" is how many
// times faster than real time the sixteen voices render on one core, and
// "voice_sample" the time one voice costs per output sample. Ratios between
// the cases come from one run of this binary.
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/DalkoSampler.h"

#include <array>
#include <cmath>
#include <memory>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int numVoices = 16;
    constexpr int blockSize = 512;
    constexpr int secondOfAudio = 48000;

    /** Two seconds of a stereo drum-like signal: decaying noise bursts over a low tone. */
    SharedAudioSource::Ptr makeLoop()
    {
        SharedAudioSource::Ptr source (new SharedAudioSource());
        source->sampleRate = sampleRate;
        source->buffer.setSize (2, 2 * secondOfAudio);

        juce::Random random (1234);
        for (int i = 0; i < source->buffer.getNumSamples(); ++i)
        {
            const auto phase = (float) (i % 12000) / 12000.0f;
            const auto burst = std::exp (-12.0f * phase) * (random.nextFloat() * 2.0f - 1.0f);
            const auto tone = 0.3f * std::sin (0.0131f * (float) i);
            source->buffer.setSample (0, i, 0.5f * burst + tone);
            source->buffer.setSample (1, i, 0.5f * burst - tone);
        }

        return source;
    }

    void setCounters (benchmark::State& state)
    {
        state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
        state.counters["voice_sample"] = benchmark::Counter ((double) state.iterations() * numVoices * secondOfAudio,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    //==============================================================================
    void BM_JuceSamplerVoices (benchmark::State& state)
    {
        auto loop = makeLoop();

        // JUCE's SamplerSound reads its audio through a format reader: go through an in-memory WAV.
        juce::WavAudioFormat wav;
        juce::MemoryBlock wavData;
        {
            auto* out = new juce::MemoryOutputStream (wavData, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out, sampleRate, 2, 32, {}, 0));
            writer->writeFromAudioSampleBuffer (loop->buffer, 0, loop->buffer.getNumSamples());
        }

        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));

        juce::BigInteger allNotes;
        allNotes.setRange (0, 128, true);

        juce::Synthesiser synth;
        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new juce::SamplerVoice());
        synth.addSound (new juce::SamplerSound ("loop", *reader, allNotes, 60, 0.001, 0.02, 10.0));
        synth.setCurrentPlaybackSampleRate (sampleRate);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer noMidi;

        for (auto _ : state)
        {
            // Sixteen channels, so that no note cuts another off.
            for (int ch = 1; ch <= numVoices; ++ch)
                synth.noteOn (ch, 61, 1.0f);

            for (int done = 0; done < secondOfAudio; done += blockSize)
            {
                const auto n = std::min (blockSize, secondOfAudio - done);
                buffer.clear();
                synth.renderNextBlock (buffer, noMidi, 0, n);
                benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            }

            synth.allNotesOff (0, false);
        }

        setCounters (state);
    }

    void BM_CatmullRomBlockVoices (benchmark::State& state)
    {
        const auto loop = makeLoop();
        const auto ratio = std::pow (2.0, 1.0 / 12.0);
        std::array<std::array<juce::CatmullRomInterpolator, 2>, numVoices> interpolators;
        std::array<int, numVoices> positions {};

        juce::AudioBuffer<float> buffer (2, blockSize);

        for (auto _ : state)
        {
            for (int v = 0; v < numVoices; ++v)
            {
                positions[(size_t) v] = 0;
                for (auto& interpolator : interpolators[(size_t) v])
                    interpolator.reset();
            }

            for (int done = 0; done < secondOfAudio; done += blockSize)
            {
                const auto n = std::min (blockSize, secondOfAudio - done);
                buffer.clear();

                for (int v = 0; v < numVoices; ++v)
                {
                    auto& pos = positions[(size_t) v];
                    int used = 0;

                    for (int ch = 0; ch < 2; ++ch)
                        used = interpolators[(size_t) v][(size_t) ch].processAdding (
                            ratio, loop->buffer.getReadPointer (ch, pos), buffer.getWritePointer (ch), n, 1.0f);

                    pos += used;
                }

                benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            }
        }

        setCounters (state);
    }

    void renderDalko (benchmark::State& state, bool pitchPreserve)
    {
        DalkoSampleData::Ptr data (new DalkoSampleData());
        data->source = makeLoop();
        data->sliceStarts.add (0);
        data->sliceScores.add (1.0f);

        DalkoSampler sampler;
        sampler.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);

        for (auto _ : state)
        {
            for (int i = 0; i < numVoices; ++i)
                sampler.triggerSlice (data, 0, 1.0f, 1.0, pitchPreserve, 1.0, false, 1.0, 20.0, 0,
                                      SliceVoice::Origin::midi, 0.0);

            for (int done = 0; done < secondOfAudio; done += blockSize)
            {
                const auto n = std::min (blockSize, secondOfAudio - done);
                buffer.clear();
                auto* left = buffer.getWritePointer (0);
                auto* right = buffer.getWritePointer (1);

                // As the audio callback does: the voices a chunk of at most 256 samples at a time.
                float voicesLeft[256], voicesRight[256];

                for (int start = 0; start < n; start += 256)
                {
                    const auto m = std::min (256, n - start);
                    sampler.renderBlock (voicesLeft, voicesRight, m);

                    for (int i = 0; i < m; ++i)
                    {
                        left[start + i] += voicesLeft[i];
                        right[start + i] += voicesRight[i];
                    }
                }

                benchmark::DoNotOptimize (left[0]);
            }

            sampler.stopAllVoices();
        }

        setCounters (state);
    }

    void BM_DalkoPlainVoices (benchmark::State& state) { renderDalko (state, false); }
    void BM_DalkoGrainVoices (benchmark::State& state) { renderDalko (state, true); }
}

BENCHMARK (BM_JuceSamplerVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CatmullRomBlockVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DalkoPlainVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DalkoGrainVoices)->Unit (benchmark::kMillisecond);
