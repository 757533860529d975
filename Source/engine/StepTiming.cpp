// Step timing: maps a pattern onto one loop of beats and fires its steps.
// Audio thread only; nothing here allocates, locks or waits.
#include "PluginProcessor.h"

#include <cmath>

namespace
{
    int sourceLength (const DalkoSampleData& data) noexcept
    {
        return data.source != nullptr ? data.source->buffer.getNumSamples() : 0;
    }

    /** Length in file samples of slice i (the next start, or the file's end for the last). */
    int sliceLength (const DalkoSampleData& data, int i) noexcept
    {
        const auto& starts = data.sliceStarts;
        const int next = i + 1 < starts.size() ? starts.getUnchecked (i + 1) : sourceLength (data);
        return next - starts.getUnchecked (i);
    }

    /** A step's duration in beats before the pattern is scaled to fill the loop. */
    double unscaledDuration (const StepGrid& grid, int step) noexcept
    {
        if (step < 0)
            return grid.restBeats;

        const int i = juce::jmin (step, grid.sliceCount - 1);
        return (double) sliceLength (*grid.data, i) / grid.totalSamples * grid.loopBeats;
    }

    /** JUCE's nextFloat() can round up to 1.0; keep the draw strictly below 1. */
    constexpr float largestFloatBelowOne = 1.0f - 1.0f / 8388608.0f;
}

StepGrid DalkoAudioProcessor::computeStepGrid (const juce::Array<int>& steps, const DalkoSampleData::Ptr& sample) const
{
    StepGrid grid;
    grid.data = sample.get();
    grid.sliceCount = sample->sliceStarts.size();
    grid.totalSamples = juce::jmax ((double) sourceLength (*sample), 1.0);
    grid.loopBeats = juce::jmax (sample->bars.load (std::memory_order_relaxed), 1) * 4.0;
    grid.restBeats = grid.loopBeats / juce::jmax (grid.sliceCount, 1);

    double sum = 0.0;
    for (const int s : steps)
        sum += unscaledDuration (grid, s);

    grid.scale = sum > 1e-9 ? grid.loopBeats / sum : 1.0;
    return grid;
}

void DalkoAudioProcessor::fireStepsInWindow (const juce::Array<int>& steps, double windowStart, double windowEnd,
                                             double beatsPerSample, const DalkoSampleData::Ptr& sample, double rate,
                                             bool pitchPreserve, double semitones, bool reverse, double attackMs,
                                             double releaseMs, float chance, int sampleOffset, int numSamples,
                                             SliceVoice::Origin origin)
{
    if (sample == nullptr || sample->sliceStarts.isEmpty())
        return;

    const auto grid = computeStepGrid (steps, sample);
    if (steps.isEmpty())
        return;

    const double lastDelay = (double) juce::jmax (numSamples - 1, 0);
    double acc = 0.0;

    for (const int s : steps)
    {
        if (s < 0)
        {
            acc += grid.restBeats;
            continue;
        }

        const int i = juce::jmin (s, grid.sliceCount - 1);
        const double start = grid.scale * acc;

        // Occurrences of this step lie at start + k * loopBeats; walk those inside the window.
        double k = std::ceil ((windowStart - start) / grid.loopBeats);
        for (double t = k * grid.loopBeats + start; t < windowEnd; k += 1.0, t = k * grid.loopBeats + start)
        {
            if (t < windowStart)
                continue;

            if (chance < 1.0f && juce::jmin (chanceRng.nextFloat(), largestFloatBelowOne) >= chance)
                continue;

            // Clamped as a double first so that an extreme beat rate cannot overflow the int.
            const double delay = juce::jlimit (0.0, lastDelay, std::trunc ((t - windowStart) / beatsPerSample) + sampleOffset);

            sampler.triggerSlice (sample, i, 1.0f, rate, pitchPreserve, semitones, reverse, attackMs, releaseMs,
                                  (int) delay, origin, 0.0);
            lastTriggeredSlice.exchange (i);
        }

        acc += unscaledDuration (grid, s);
    }
}

void DalkoAudioProcessor::performPatternHandover (const juce::Array<int>& steps, const DalkoSampleData::Ptr& sample,
                                                  double positionBeats, double rate, bool pitchPreserve,
                                                  double semitones, bool reverse, double attackMs, double releaseMs, int)
{
    if (sample == nullptr || sample->sliceStarts.isEmpty())
        return;

    const auto grid = computeStepGrid (steps, sample);
    if (steps.isEmpty())
        return;

    double p = std::fmod (positionBeats, grid.loopBeats);
    if (p < 0.0)
        p += grid.loopBeats;

    double acc = 0.0;
    const int numSteps = steps.size();

    for (int j = 0; j < numSteps; ++j)
    {
        const int s = steps.getUnchecked (j);
        const double unscaled = unscaledDuration (grid, s);
        const double S = grid.scale * acc;
        const double D = grid.scale * unscaled;
        const bool isLast = j == numSteps - 1;

        if (p >= S && (p < S + D || (isLast && p < grid.loopBeats + 1e-9)))
        {
            // A rest lets the previous pattern's voices ring on.
            if (s < 0)
                return;

            const int i = juce::jmin (s, grid.sliceCount - 1);
            const int len = sliceLength (*sample, i);
            if (len <= 0 || D <= 1e-9)
                return;

            const double fraction = juce::jlimit (0.0, 1.0, (p - S) / D);

            sampler.stopSequencerVoices (0.0f);
            sampler.triggerSlice (sample, i, 1.0f, rate, pitchPreserve, semitones, reverse,
                                  juce::jmin (attackMs, 5.0), releaseMs, 0, SliceVoice::Origin::sequencer,
                                  fraction * len);
            lastTriggeredSlice.exchange (i);
            return;
        }

        acc += unscaled;
    }
}
