#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Slicing helpers shared by the processor and the editor; static operations
    only, no state. Message thread (never called from the audio thread).

    The cutting itself lives in DalkoAudioProcessor::applySlicingFor, which
    uses these. Slice positions end up in saved projects, so every operation
    here keeps its arithmetic (precision, order, rounding) fixed: a change
    would move the slices of existing songs. */
struct SliceEngine
{
    SliceEngine() = delete;

    /** Beats per step of grid division index 0..5 ("1/4", "1/8", "1/16",
        "1/32", "1/8T", "1/16T"); other indices are clamped to that range. */
    static double beatsForDivision (int index);

    /** The tempo at which a loop of numSamples at sampleRate lasts exactly
        max (bars, 1) × 4 beats; 120 when the length or rate is not positive. */
    static double loopTempo (int numSamples, double sampleRate, int bars);

    /** One low-frequency score 0..1 per slice start: the share of each slice's
        energy below about 200 Hz. A slice that is empty (after clamping to the
        buffer) or silent scores 0.5. Empty when the buffer has no samples. */
    static juce::Array<float> computeSliceScores (const juce::AudioBuffer<float>& buffer,
                                                  const juce::Array<int>& starts, double sampleRate);
};
