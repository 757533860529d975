// processBlock at 48 kHz in 512-sample blocks, host playing a pattern, as a
// multiple of real time on one core. Baselines in the same run: the callback
// with no sample (its fixed cost, which skips rendering altogether) and with
// sixteen plain (resampling) voices. The idle case has a loop loaded and
// nothing sounding; its "x_no_sample" is its block time over the no-sample
// block's, both timed in turns of 64 blocks within the same iterations (its
// Time column is one turn of 64 idle blocks; block_ns is one block).
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

#include <chrono>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    class PlayingHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            return info;
        }

        double ppq = 0.0;
        bool playing = true;
    };

    /** Two seconds of stereo noise (one bar at 120 BPM) whose first slice
        spans almost all of it: a pattern of 32 steps on that slice keeps all
        sixteen voices sounding. */
    DalkoSampleData::Ptr makeBusyLoop()
    {
        SharedAudioSource::Ptr source (new SharedAudioSource());
        source->sampleRate = sampleRate;
        source->buffer.setSize (2, (int) (2 * sampleRate));
        juce::Random noise (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < source->buffer.getNumSamples(); ++i)
                source->buffer.setSample (ch, i, noise.nextFloat() * 0.2f - 0.1f);

        DalkoSampleData::Ptr data (new DalkoSampleData());
        data->source = source;
        data->sliceStarts = { 0, 90000 };
        data->sliceScores = { 1.0f, 1.0f };
        data->bars = 1;
        data->bpm = 120.0;
        return data;
    }

    /** A prepared processor with its host, SEQ on and pattern 1 holding 32 steps of slice 1. */
    struct Rig
    {
        Rig (bool withSample, bool grain, bool playing)
        {
            head.playing = playing;
            processor.setPlayHead (&head);
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            processor.apvts.getParameter ("seqOn")->setValueNotifyingHost (1.0f);

            auto& scene = processor.scenes[0];
            scene.steps.insertMultiple (0, 0, 32);
            scene.pitchPreserve = grain;
            if (withSample)
                scene.sample = makeBusyLoop();

            // Fill every voice before measuring.
            for (int i = 0; i < 200; ++i)
                block();
        }

        ~Rig() { processor.setPlayHead (nullptr); }

        void block()
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            head.ppq += blockSize * 120.0 / 60.0 / sampleRate;
        }

        int sounding() const
        {
            int n = 0;
            for (const auto& voice : processor.sampler.voices)
                n += voice.active ? 1 : 0;
            return n;
        }

        DalkoAudioProcessor processor;
        PlayingHead head;
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
    };

    void setRealTimeCounter (benchmark::State& state, double blocks)
    {
        // Seconds of audio per second of processing: the multiple of real time.
        state.counters["xRealTime"] = benchmark::Counter (blocks * blockSize / sampleRate, benchmark::Counter::kIsRate);
    }

    void runProcess (benchmark::State& state, bool withSample, bool grain)
    {
        Rig rig (withSample, grain, true);

        for (auto _ : state)
            rig.block();

        state.counters["voices"] = rig.sounding();
        setRealTimeCounter (state, (double) state.iterations());
    }

    void BM_ProcessBlockBaselineNoSample (benchmark::State& state) { runProcess (state, false, false); }
    void BM_ProcessBlockBaseline16PlainVoices (benchmark::State& state) { runProcess (state, true, false); }
    void BM_ProcessBlock16GrainVoices (benchmark::State& state) { runProcess (state, true, true); }

    /** A loop loaded, the host stopped: nothing fires and nothing sounds. */
    void BM_ProcessBlockIdleWithLoop (benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        constexpr int batch = 64; // blocks per turn: long enough to time, short enough to interleave
        Rig idle (true, false, false), noSample (false, false, false);
        double idleSeconds = 0.0, noSampleSeconds = 0.0;

        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            for (int i = 0; i < batch; ++i)
                noSample.block();
            const auto t1 = Clock::now();
            for (int i = 0; i < batch; ++i)
                idle.block();
            const auto t2 = Clock::now();

            noSampleSeconds += std::chrono::duration<double> (t1 - t0).count();
            const auto idleTurn = std::chrono::duration<double> (t2 - t1).count();
            idleSeconds += idleTurn;
            state.SetIterationTime (idleTurn);
        }

        state.counters["voices"] = idle.sounding();
        state.counters["x_no_sample"] = idleSeconds / noSampleSeconds;
        state.counters["block_ns"] = idleSeconds * 1.0e9 / ((double) state.iterations() * batch);
        state.counters["no_sample_ns"] = noSampleSeconds * 1.0e9 / ((double) state.iterations() * batch);
        setRealTimeCounter (state, (double) state.iterations() * batch);
    }
}

BENCHMARK (BM_ProcessBlockBaselineNoSample)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockIdleWithLoop)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockBaseline16PlainVoices)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlock16GrainVoices)->Unit (benchmark::kMicrosecond);
