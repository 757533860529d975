#include "engine/SliceEngine.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Message thread only. Every type, constant and order of arithmetic below is
// deliberate: slice positions are stored in projects and must come out the
// same on every load.

namespace
{
    constexpr int rmsWindow = 512;
    constexpr int rmsHop = 128;
    constexpr int envelopeRadius = 16; // the envelope averages 33 samples

    /** Sum of x² over every channel and the samples [start, end); squares in
        float, accumulated in double. */
    double sumOfSquares (const juce::AudioBuffer<float>& buffer, int start, int end)
    {
        double sum = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* x = buffer.getReadPointer (ch);

            for (int i = start; i < end; ++i)
                sum += x[i] * x[i];
        }

        return sum;
    }

    juce::Array<int> gridStarts (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                 int gridDiv, int bars)
    {
        const int length = buffer.getNumSamples();

        if (sampleRate <= 0.0 || length < 1)
            return {};

        const double tempo = SliceEngine::loopTempo (length, sampleRate, bars);
        const double step = sampleRate * ((60.0 / tempo) * SliceEngine::beatsForDivision (gridDiv));

        if (step < 1.0)
            return { 0 };

        // Repeated addition, not k × step: stored projects depend on it.
        juce::Array<int> starts;
        const double end = (double) length - 0.5;

        for (double x = 0.0; x < end; x += step)
            starts.add ((int) std::lround (x));

        return starts;
    }

    /** Onset search with the per-rate constants and reusable scratch space. */
    class TransientFinder
    {
    public:
        TransientFinder (const juce::AudioBuffer<float>& b, double sampleRate)
            : buffer (b),
              length (b.getNumSamples()),
              numChannels (b.getNumChannels()),
              last (length - 1),
              afterWindow (std::max ((int) std::trunc (0.01 * sampleRate), 1)),
              beforeWindow (std::max ((int) std::trunc (0.02 * sampleRate), 1)),
              preRoll ((int) std::trunc (0.0015 * sampleRate))
        {
        }

        /** Refines the onset of the frame whose window ends at frameEnd to
            the point where the envelope before its peak falls to a fifth. */
        int refine (int frameEnd)
        {
            const int lo = juce::jlimit (0, last, frameEnd - beforeWindow);
            const int hi = juce::jlimit (0, last, frameEnd + afterWindow);

            if (hi - lo <= 1)
                return juce::jlimit (0, last, frameEnd);

            // |channel sum| once per sample, then the 33-sample means; the
            // means are summed directly (not slid) so no rounding builds up.
            const int magStart = std::max (lo - envelopeRadius, 0);
            const int magEnd = std::min (hi + envelopeRadius, last) + 1;
            magnitudes.resize ((size_t) (magEnd - magStart));

            for (int i = magStart; i < magEnd; ++i)
            {
                float sum = 0.0f;

                for (int ch = 0; ch < numChannels; ++ch)
                    sum += buffer.getSample (ch, i);

                magnitudes[(size_t) (i - magStart)] = std::abs (sum);
            }

            const int numEnv = hi - lo + 1;
            envelope.resize ((size_t) numEnv);
            float peak = 0.0f;
            int peakIndex = 0;

            for (int k = 0; k < numEnv; ++k)
            {
                const int from = std::max (lo + k - envelopeRadius, 0);
                const int to = std::min (lo + k + envelopeRadius, last);
                float e = 0.0f;

                if (to >= from)
                {
                    double sum = 0.0;

                    for (int i = from; i <= to; ++i)
                        sum += magnitudes[(size_t) (i - magStart)];

                    e = (float) (sum / (double) (to - from + 1));
                }

                envelope[(size_t) k] = e;

                if (e > peak)
                {
                    peak = e;
                    peakIndex = k;
                }
            }

            int p = frameEnd;

            if (peak > 0.0f)
            {
                const double floorLevel = 0.2 * (double) peak;
                int onset = 0;

                for (int k = peakIndex; k >= 1; --k)
                {
                    if ((double) envelope[(size_t) k] <= floorLevel)
                    {
                        onset = k;
                        break;
                    }
                }

                p = lo + onset - preRoll;
            }

            return juce::jlimit (0, last, p);
        }

        const juce::AudioBuffer<float>& buffer;
        const int length, numChannels, last;
        const int afterWindow, beforeWindow, preRoll;

    private:
        std::vector<float> magnitudes, envelope;
    };

    juce::Array<int> transientStarts (const juce::AudioBuffer<float>& buffer, double sampleRate, float threshold)
    {
        const int length = buffer.getNumSamples();
        const int numChannels = buffer.getNumChannels();

        if (sampleRate <= 0.0 || length < 1 || numChannels < 1)
            return {};

        const int numFrames = (length + rmsHop - 1) / rmsHop;

        if (numFrames < 3)
            return { 0 };

        // Positive RMS flux per frame.
        std::vector<float> flux ((size_t) numFrames, 0.0f);
        float previousRms = 0.0f;
        float largest = 0.0f;

        for (int f = 0; f < numFrames; ++f)
        {
            const int start = rmsHop * f;
            const int end = std::min (start + rmsWindow, length);
            const auto n = (juce::int64) (end - start) * numChannels;
            const auto rms = (float) std::sqrt (sumOfSquares (buffer, start, end) / (double) std::max (n, (juce::int64) 1));

            if (f > 0)
            {
                flux[(size_t) f] = std::max (rms - previousRms, 0.0f);
                largest = std::max (largest, flux[(size_t) f]);
            }

            previousRms = rms;
        }

        const float norm = std::max (1.0e-9f, largest);

        for (auto& d : flux)
            d /= norm;

        const float t = threshold >= 0.0f ? 0.04f + 0.56f * std::min (threshold, 1.0f) : 0.04f;
        const int minPeakDistance = std::max ((int) std::lround (0.04 * sampleRate * 0.0078125), 1);

        TransientFinder finder (buffer, sampleRate);
        juce::Array<int> accepted;
        int lastPeak = -minPeakDistance;

        for (int f = 1; f <= numFrames - 2; ++f)
        {
            const float d = flux[(size_t) f];

            if (! (d >= t && d >= flux[(size_t) f - 1] && d >= flux[(size_t) f + 1] && f - lastPeak >= minPeakDistance))
                continue;

            const int p = finder.refine (rmsHop * f + rmsWindow);

            // A refined onset too close to the previous one is the same hit.
            if (accepted.isEmpty() || p > accepted.getLast() + finder.afterWindow)
                accepted.add (p);

            lastPeak = f;
        }

        if (accepted.isEmpty())
            return { 0 };

        // A loud lead-in is part of the loop and keeps its own slice at 0;
        // a quiet one (count-in, silence) belongs to no slice.
        const int first = accepted.getFirst();

        if (first >= 1)
        {
            const int leadLength = std::min (first, length);
            const double fileRms = std::sqrt (sumOfSquares (buffer, 0, length)
                                              / std::max ((double) length * numChannels, 1.0));
            const double leadRms = std::sqrt (sumOfSquares (buffer, 0, leadLength)
                                              / std::max ((double) numChannels * leadLength, 1.0));

            if (leadRms > 0.3 * fileRms)
                accepted.insert (0, 0);
        }

        return accepted;
    }
}

double SliceEngine::beatsForDivision (int index)
{
    static constexpr double beats[] = { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
    return beats[juce::jlimit (0, 5, index)];
}

double SliceEngine::loopTempo (int numSamples, double sampleRate, int bars)
{
    const int b = std::max (bars, 1);

    if (sampleRate <= 0.0 || numSamples < 1)
        return 120.0;

    return ((double) b * 4.0) / ((double) numSamples / sampleRate) * 60.0;
}

juce::Array<float> SliceEngine::computeSliceScores (const juce::AudioBuffer<float>& buffer,
                                                    const juce::Array<int>& starts, double sampleRate)
{
    juce::Array<float> scores;
    const int length = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int n = starts.size();

    if (length <= 0 || n == 0)
        return scores;

    scores.ensureStorageAllocated (n);

    // One-pole low-pass at 200 Hz, in single precision.
    const float alpha = 1.0f - std::exp (-1256.6371f / (float) std::max (sampleRate, 1.0));
    const float channelDivisor = (float) std::max (numChannels, 1);

    for (int i = 0; i < n; ++i)
    {
        const int a = juce::jlimit (0, length, starts[i]);
        const int b = juce::jlimit (0, length, i + 1 < n ? starts[i + 1] : length);

        if (a >= b)
        {
            scores.add (0.5f);
            continue;
        }

        float y = 0.0f;
        double ex = 0.0, ey = 0.0;

        for (int j = a; j < b; ++j)
        {
            float x = 0.0f;

            for (int ch = 0; ch < numChannels; ++ch)
                x += buffer.getSample (ch, j);

            x = x / channelDivisor;
            y = y + (x - y) * alpha;
            ex += x * x;
            ey += y * y;
        }

        scores.add (ex > 1.0e-9 ? (float) juce::jlimit (0.0, 1.0, ey / ex) : 0.5f);
    }

    return scores;
}

void DalkoAudioProcessor::applySlicingFor (const PatternScene& scene, DalkoSampleData& data)
{
    if (data.source == nullptr)
        return;

    const auto settings = scene.getSlicingValues();
    const auto& buffer = data.source->buffer;
    const double sampleRate = data.source->sampleRate;
    const int bars = std::max (settings.bars, 1);

    data.bars.store (bars, std::memory_order_relaxed);
    data.bpm.store (SliceEngine::loopTempo (buffer.getNumSamples(), sampleRate, bars), std::memory_order_relaxed);

    auto starts = settings.sliceMode ? gridStarts (buffer, sampleRate, settings.gridDiv, bars)
                                     : transientStarts (buffer, sampleRate, settings.threshold);

    if (starts.isEmpty())
        starts.add (0);

    data.sliceStarts = std::move (starts);
    data.sliceScores = SliceEngine::computeSliceScores (buffer, data.sliceStarts, sampleRate);
}
