// processBlock at 48 kHz in 512-sample blocks, host playing a pattern, as a
// multiple of real time on one core. Baselines in the same run: the callback
// with no sample (its fixed cost) and with sixteen plain (resampling) voices.
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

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
            info.setIsPlaying (true);
            return info;
        }

        double ppq = 0.0;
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

    void runProcess (benchmark::State& state, bool withSample, bool grain)
    {
        DalkoAudioProcessor processor;
        PlayingHead head;
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        auto* seqOn = processor.apvts.getParameter ("seqOn");
        seqOn->setValueNotifyingHost (1.0f);

        auto& scene = processor.scenes[0];
        scene.steps.insertMultiple (0, 0, 32);
        scene.pitchPreserve = grain;
        if (withSample)
            scene.sample = makeBusyLoop();

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const double beatsPerBlock = blockSize * 120.0 / 60.0 / sampleRate;

        // Fill every voice before measuring.
        for (int i = 0; i < 200; ++i, head.ppq += beatsPerBlock)
            processor.processBlock (buffer, midi);

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            head.ppq += beatsPerBlock;
        }

        int sounding = 0;
        for (const auto& voice : processor.sampler.voices)
            sounding += voice.active ? 1 : 0;

        state.counters["voices"] = sounding;
        // Seconds of audio per second of processing: the multiple of real time.
        state.counters["xRealTime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                          benchmark::Counter::kIsRate);
        processor.setPlayHead (nullptr);
    }

    void BM_ProcessBlockBaselineNoSample (benchmark::State& state) { runProcess (state, false, false); }
    void BM_ProcessBlockBaseline16PlainVoices (benchmark::State& state) { runProcess (state, true, false); }
    void BM_ProcessBlock16GrainVoices (benchmark::State& state) { runProcess (state, true, true); }
}

BENCHMARK (BM_ProcessBlockBaselineNoSample)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockBaseline16PlainVoices)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlock16GrainVoices)->Unit (benchmark::kMicrosecond);
