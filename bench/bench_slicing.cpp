// Cost of slicing one loop, TRANSIENT and GRID, as the loop grows.
//
// Counters:
//   ns_per_audio_s  slicing time per second of audio (should stay flat)
//   x_sum_sq        slicing time over one plain pass summing x² over the same
//                   buffer, timed in the same iterations
//   slices          slices found
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "engine/SliceEngine.h"

#include <chrono>
#include <cmath>
#include <map>

namespace
{
    constexpr double benchRate = 44100.0;

    /** A stereo drum-like loop: a noise hit every eighth at 120 BPM, a low
        decaying tone on every beat, a little background hiss. */
    SharedAudioSource::Ptr makeLoop (int seconds)
    {
        static std::map<int, SharedAudioSource::Ptr> cache;

        if (auto found = cache.find (seconds); found != cache.end())
            return found->second;

        SharedAudioSource::Ptr source = new SharedAudioSource();
        const int length = (int) (seconds * benchRate);
        source->sampleRate = benchRate;
        source->buffer.setSize (2, length);

        juce::Random random (42);
        const int eighth = (int) (benchRate * 0.25);

        for (int i = 0; i < length; ++i)
        {
            const int sinceHit = i % eighth;
            const bool onBeat = (i / eighth) % 2 == 0;
            const double t = sinceHit / benchRate;
            const auto hit = (float) (0.6 * std::exp (-t * 30.0)) * (2.0f * random.nextFloat() - 1.0f);
            const auto kick = onBeat ? (float) (0.8 * std::exp (-t * 12.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t)) : 0.0f;
            const auto hiss = 0.01f * (2.0f * random.nextFloat() - 1.0f);

            source->buffer.setSample (0, i, hit + kick + hiss);
            source->buffer.setSample (1, i, 0.8f * hit + kick - hiss);
        }

        cache[seconds] = source;
        return source;
    }

    /** The baseline: one pass summing x² over every channel. */
    double sumOfSquares (const juce::AudioBuffer<float>& buffer)
    {
        double sum = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* x = buffer.getReadPointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += x[i] * x[i];
        }

        return sum;
    }

    void benchSlicing (benchmark::State& state, bool grid)
    {
        const int seconds = (int) state.range (0);
        const auto source = makeLoop (seconds);

        PatternScene scene;
        scene.setSlicingValues ({ 0.4f, grid, 2, std::max (1, seconds / 2) });

        using Clock = std::chrono::steady_clock;
        double slicingSeconds = 0.0, baselineSeconds = 0.0;
        int slices = 0;

        for (auto _ : state)
        {
            const auto b0 = Clock::now();
            benchmark::DoNotOptimize (sumOfSquares (source->buffer));
            const auto b1 = Clock::now();

            DalkoSampleData data;
            data.source = source;
            const auto s0 = Clock::now();
            DalkoAudioProcessor::applySlicingFor (scene, data);
            const auto s1 = Clock::now();
            benchmark::DoNotOptimize (data.sliceStarts.getRawDataPointer());

            const double slicing = std::chrono::duration<double> (s1 - s0).count();
            state.SetIterationTime (slicing);
            slicingSeconds += slicing;
            baselineSeconds += std::chrono::duration<double> (b1 - b0).count();
            slices = data.sliceStarts.size();
        }

        const auto iterations = (double) state.iterations();
        state.counters["ns_per_audio_s"] = slicingSeconds * 1.0e9 / iterations / seconds;
        state.counters["x_sum_sq"] = slicingSeconds / baselineSeconds;
        state.counters["slices"] = slices;
    }

    void transientSlicing (benchmark::State& state) { benchSlicing (state, false); }
    void gridSlicing (benchmark::State& state) { benchSlicing (state, true); }
}

BENCHMARK (transientSlicing)->Arg (10)->Arg (60)->Arg (300)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (gridSlicing)->Arg (10)->Arg (60)->Arg (300)->UseManualTime()->Unit (benchmark::kMillisecond);
