#pragma once

#include "engine/ParallelWork.h"
#include "engine/PatternScene.h"
#include "engine/SliceVoice.h"
#include <array>
#include <utility>
#include <vector>

/** The plug-in's sound source: sixteen slice voices, the grain geometry they
    share, and the audition sample (the whole decoded file, played from the top
    by the processor).

    triggerSlice, stopSequencerVoices and renderNextSample run on the audio
    thread and never allocate, lock or wait. prepareToPlay runs on the host's
    thread while no audio callback runs; stopAllVoices also from file loading
    on the message thread while processing is suspended. */
class DalkoSampler
{
public:
    static constexpr int numVoices = 16;

    DalkoSampler() = default;

    /** Sets the output rate, sizes the grain window and every voice's rings,
        and frees all voices. No audio may be rendered before the first call. */
    void prepareToPlay (double sampleRate, int maximumBlockSize);

    /** Starts slice sliceIndex of sample on a free voice, or on the oldest one
        when all sixteen sound. rate is the host-tempo ratio, delaySamples the
        start's offset in the current block, offsetSamples a part-way start in
        file samples. An invalid sample or index is ignored. Audio thread. */
    void triggerSlice (const DalkoSampleData::Ptr& sample, int sliceIndex, float gain, double rate,
                       bool pitchPreserve, double semitones, bool reverse, double attackMs, double releaseMs,
                       int delaySamples, SliceVoice::Origin origin, double offsetSamples);

    /** Starts the 8 ms stop fade on every active sequencer voice; MIDI voices
        play on. The argument is unused. Audio thread. */
    void stopSequencerVoices (float);

    /** Frees every voice at once, without a fade. */
    void stopAllVoices();

    /** Advances every active voice by one output sample; the sum as (left, right). Audio thread. */
    std::pair<float, float> renderNextSample();

    /** Writes the next n output samples of all voices into left and right:
        bit for bit what n calls of renderNextSample return, computed a voice
        at a time (still summed in voice order, from 0). Audio thread. */
    void renderBlock (float* left, float* right, int n) noexcept;

    /** True while any voice is active (sounding, fading or waiting out a delay). */
    bool isSounding() const noexcept;

    std::array<SliceVoice, numVoices> voices;
    DalkoSampleData::Ptr auditionSample;
    int grainSize = 1024;
    int hopSize = 512;
    std::vector<float> grainWindow;
    double hostSampleRate = 44100.0;
    bool wideReads = false; // chosen once per prepareToPlay, off the audio thread

    // Keeps the slicing and decoding helper threads asleep between this
    // instance's loads; the last instance to go joins them.
    ParallelWork::Lease helperThreads;
    juce::int64 triggerCounter = 0;

private:
    // Voices point at this sampler's grain settings.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalkoSampler)
};
