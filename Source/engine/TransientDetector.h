#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The onset search behind TRANSIENT slicing: positive RMS flux over
    512-sample frames every 128 samples, each candidate refined on a 33-sample
    envelope, then the lead-in rule. Static operations only; message thread.

    Its starts are stored in projects, so the result is bit-for-bit that of
    the plain serial computation (same sums in the same order, same rounding);
    the speed comes from running independent sums side by side and, on long
    loops, from helper threads (see ParallelWork), never from regrouping a sum. */
struct TransientDetector
{
    TransientDetector() = delete;

    /** Slice starts, strictly increasing: empty when the rate is not positive
        or the buffer has no samples or channels, [0] when it has fewer than
        three frames or no onset reaches the threshold (0..1; below 0 acts as
        0, above 1 as 1). */
    static juce::Array<int> findStarts (const juce::AudioBuffer<float>& buffer, double sampleRate, float threshold);

    /** What the flux is measured on: for every frame f (128·f below the
        length), the sum of x² over the window [128·f, min (128·f + 512,
        length)), squares in float added in double channel by channel in
        sample order. */
    static std::vector<double> frameEnergies (const juce::AudioBuffer<float>& buffer);
};
