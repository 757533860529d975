// Cost of slicing one loop, TRANSIENT and GRID, as the loop grows, against
// the same call on one thread, timed in the same iterations.
//
// Time (manual) is the wall time of one call as the plug-in makes it.
// Counters:
//   cpu_ms          CPU time of that call, every thread it starts included
//   serial_ms       wall time of the same call held to one thread
//   wall_vs_serial  wall time over serial_ms (above 1: the helpers cost time)
//   cpu_vs_serial   CPU time over the serial call's CPU time
//   fixed_us        one call on a 10 ms loop (four frames): the cost of a call before its length counts
//   ns_per_audio_s  (wall time − fixed_us) per second of audio: the part that grows with length
//   cpu_vs_sum_sq   CPU time over one plain pass summing x² over the same buffer
//   slices          slices found
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "engine/ParallelWork.h"
#include "engine/SliceEngine.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>

namespace
{
    constexpr double benchRate = 44100.0;

    /** A stereo drum-like loop: a noise hit every eighth at 120 BPM, a low
        decaying tone on every beat, a little background hiss. */
    SharedAudioSource::Ptr makeLoop (double seconds)
    {
        static std::map<double, SharedAudioSource::Ptr> cache;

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

    /** Wall and CPU seconds of one call; CPU counts every thread of the process. */
    struct Cost
    {
        double wall = 0.0, cpu = 0.0;

        Cost& operator+= (const Cost& other) { wall += other.wall; cpu += other.cpu; return *this; }
    };

    double processCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    template <typename Call>
    Cost measure (Call&& call)
    {
        using Clock = std::chrono::steady_clock;
        const auto c0 = processCpuSeconds();
        const auto w0 = Clock::now();
        call();
        const auto w1 = Clock::now();
        const auto c1 = processCpuSeconds();
        return { std::chrono::duration<double> (w1 - w0).count(), c1 - c0 };
    }

    /** One applySlicingFor call; workers 0 leaves the choice of threads to the engine. */
    Cost sliceOnce (const PatternScene& scene, const SharedAudioSource::Ptr& source, int workers, int& slices)
    {
        ParallelWork::forcedWorkers().store (workers);
        DalkoSampleData data;
        data.source = source;
        const auto cost = measure ([&] { DalkoAudioProcessor::applySlicingFor (scene, data); });
        ParallelWork::forcedWorkers().store (0);
        benchmark::DoNotOptimize (data.sliceStarts.getRawDataPointer());
        slices = data.sliceStarts.size();
        return cost;
    }

    void benchSlicing (benchmark::State& state, bool grid)
    {
        const double seconds = (double) state.range (0) / 10.0;
        const auto source = makeLoop (seconds);
        const auto shortLoop = makeLoop (0.01);

        PatternScene scene;
        scene.setSlicingValues ({ 0.4f, grid, 2, std::max (1, (int) seconds / 2) });

        Cost engine, serial, fixed;
        double baselineSeconds = 0.0;
        int slices = 0, ignored = 0;

        for (auto _ : state)
        {
            // The three calls and the baseline take turns, so all of them see the same machine load.
            baselineSeconds += measure ([&] { benchmark::DoNotOptimize (sumOfSquares (source->buffer)); }).wall;
            serial += sliceOnce (scene, source, 1, ignored);
            fixed += sliceOnce (scene, shortLoop, 0, ignored);

            const auto cost = sliceOnce (scene, source, 0, slices);
            state.SetIterationTime (cost.wall);
            engine += cost;
        }

        const auto iterations = (double) state.iterations();
        state.counters["cpu_ms"] = engine.cpu * 1.0e3 / iterations;
        state.counters["serial_ms"] = serial.wall * 1.0e3 / iterations;
        state.counters["wall_vs_serial"] = engine.wall / serial.wall;
        state.counters["cpu_vs_serial"] = engine.cpu / serial.cpu;
        state.counters["fixed_us"] = fixed.wall * 1.0e6 / iterations;
        state.counters["ns_per_audio_s"] = (engine.wall - fixed.wall) * 1.0e9 / iterations / seconds;
        state.counters["cpu_vs_sum_sq"] = engine.cpu / baselineSeconds;
        state.counters["slices"] = slices;
    }

    void transientSlicing (benchmark::State& state) { benchSlicing (state, false); }
    void gridSlicing (benchmark::State& state) { benchSlicing (state, true); }
}

// Loop lengths in tenths of a second: drum loops of 2, 5 and 10 s, and long ones.
BENCHMARK (transientSlicing)->Arg (20)->Arg (50)->Arg (100)->Arg (600)->Arg (3000)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (gridSlicing)->Arg (20)->Arg (100)->Arg (600)->Arg (3000)->UseManualTime()->Unit (benchmark::kMillisecond);
