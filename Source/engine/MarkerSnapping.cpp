#include "engine/MarkerSnapping.h"

#include "engine/SliceEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The channels' sum at one index, in channel order and single precision. */
    float channelSum (const juce::AudioBuffer<float>& audio, int index)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            sum += audio.getSample (ch, index);
        return sum;
    }

    int roundHalfAway (double v)
    {
        return (int) std::round (v);
    }
}

int dkNearestZeroCrossing (const juce::AudioBuffer<float>& audio, double sampleRate, int position)
{
    const int length = audio.getNumSamples();

    // 5 ms each way, at least one sample. A window wider than the loop
    // searches the whole loop (an absurd file rate must not overflow), and a
    // rate that is not a number gets the narrowest.
    const double window = std::floor (sampleRate * 0.005);
    const int w = window >= (double) length ? length : (window >= 1.0 ? (int) window : 1);

    const int lo = juce::jmax (position - w, 1);
    const int hi = juce::jmin (position + w, length - 1);

    if (lo > hi || audio.getNumChannels() < 1)
        return position;

    int best = position;
    int bestDistance = w + 1;
    float previous = channelSum (audio, lo - 1);

    for (int i = lo; i <= hi; ++i)
    {
        const float current = channelSum (audio, i);
        const bool crosses = (previous <= 0.0f && current > 0.0f) || (previous >= 0.0f && current < 0.0f);

        // Only a strictly nearer crossing replaces one found earlier.
        if (crosses && std::abs (i - position) < bestDistance)
        {
            bestDistance = std::abs (i - position);
            best = i;
        }

        previous = current;
    }

    return best;
}

int dkNearestGridLine (int position, int length, double loopBpm, int division, double sampleRate)
{
    const double step = 60.0 / std::max (loopBpm, 1.0) * SliceEngine::beatsForDivision (division) * sampleRate;

    if (! (step >= 1.0))   // also a tempo or rate that is not a number
        return position;

    const double k = std::round ((double) position / step);
    const double line = std::round (k * step);

    // Clamped in double: a line past the end never reaches int arithmetic.
    return roundHalfAway (juce::jlimit (0.0, (double) juce::jmax (length - 1, 0), line));
}

int dkSnapDivisionIndex (float rawValue)
{
    if (! std::isfinite (rawValue))
        return 0;

    return (int) juce::jlimit (0.0f, 5.0f, std::trunc (rawValue));
}

juce::Array<int> dkSliceStartsFromMarkers (const juce::Array<int>& markers, int length)
{
    juce::Array<int> starts;
    starts.ensureStorageAllocated (markers.size() + 1);

    for (auto m : markers)
        if (m >= 0 && m < length)
            starts.add (m);

    std::sort (starts.begin(), starts.end());
    starts.removeRange ((int) (std::unique (starts.begin(), starts.end()) - starts.begin()), starts.size());

    if (starts.isEmpty() || starts.getFirst() != 0)
        starts.insert (0, 0);

    return starts;
}

juce::Array<int> dkStepsAfterReslice (const juce::Array<int>& steps, int numSlices)
{
    const int n = juce::jmax (numSlices, 1);

    if (steps.size() == n)
        return steps;

    juce::Array<int> order;
    order.ensureStorageAllocated (n);
    for (int k = 0; k < n; ++k)
        order.add (k);
    return order;
}
