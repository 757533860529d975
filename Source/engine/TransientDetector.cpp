#include "engine/TransientDetector.h"
#include "engine/ParallelWork.h"
#include "engine/SimdLanes.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Message thread (and the helper threads it starts). Every type, constant and
// order of arithmetic below is deliberate: slice positions are stored in
// projects and must come out the same on every load. Where several sums run
// side by side ("lanes"), each lane still adds its own terms one by one in
// the original order; only independent sums are interleaved.

namespace
{
    constexpr int rmsWindow = 512;
    constexpr int rmsHop = 128;
    constexpr int hopsPerWindow = rmsWindow / rmsHop;
    constexpr int envelopeRadius = 16; // the envelope averages 33 samples
    constexpr int envelopeWidth = 2 * envelopeRadius + 1;
    constexpr int lanes = 12; // independent sums in flight, as 6 double pairs (no register spills)
    constexpr int pairs = lanes / 2;

    // Frames are summed in tiles: the squares of a tile's samples are laid
    // out hop-offset-major, so that lanes of neighbouring frames read
    // neighbouring values. 24 frames keep the scratch inside the L1 cache.
    constexpr int tileFrames = 2 * lanes;
    constexpr int tileBlocks = tileFrames + hopsPerWindow - 1;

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

    /** The sumOfSquares of the window of every frame in [firstFrame,
        firstFrame + count), count ≤ tileFrames, into sums. Samples past the
        end of the buffer enter as +0.0, which leaves a sum of squares (never
        -0.0) unchanged, so clipped windows need no separate path. */
    SIMD_LANES_BODY void sumFrameTileBody (const juce::AudioBuffer<float>& buffer, int firstFrame, int count,
                                           double* sums, std::vector<double>& scratch)
    {
        const auto length = (juce::int64) buffer.getNumSamples();
        scratch.resize ((size_t) (rmsHop * tileBlocks));
        double* squares = scratch.data(); // squares[r * tileBlocks + b]: block b, offset r
        double acc[tileFrames] = {};

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* x = buffer.getReadPointer (ch);

            for (int b = 0; b < tileBlocks; ++b)
            {
                const auto blockStart = (juce::int64) (firstFrame + b) * rmsHop;
                const int n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) rmsHop, length - blockStart);

                for (int r = 0; r < n; ++r)
                {
                    const float v = x[blockStart + r];
                    squares[r * tileBlocks + b] = (double) (v * v);
                }

                for (int r = n; r < rmsHop; ++r)
                    squares[r * tileBlocks + b] = 0.0;
            }

            for (int k0 = 0; k0 < tileFrames; k0 += lanes)
            {
                SimdLanes::Double2 a[pairs];

                for (int i = 0; i < pairs; ++i)
                    a[i] = SimdLanes::load (acc + k0 + 2 * i);

                // Frame k0 + l reads blocks k0 + l … k0 + l + 3 in order.
                for (int q = 0; q < hopsPerWindow; ++q)
                {
                    for (int r = 0; r < rmsHop; ++r)
                    {
                        const double* row = squares + r * tileBlocks + k0 + q;

                        for (int i = 0; i < pairs; ++i)
                            a[i] += SimdLanes::load (row + 2 * i);
                    }
                }

                for (int i = 0; i < pairs; ++i)
                    SimdLanes::store (acc + k0 + 2 * i, a[i]);
            }
        }

        std::copy (acc, acc + count, sums);
    }

    /** e[k] = the mean of m[k] … m[k + 32] for k in [0, count), count a
        multiple of the lane count: 33 serial double adds per point, the
        points side by side. */
    SIMD_LANES_BODY void fullEnvelopeMeansBody (const double* m, int count, float* e)
    {
        for (int k = 0; k < count; k += lanes)
        {
            SimdLanes::Double2 a[pairs] = {};

            for (int t = 0; t < envelopeWidth; ++t)
                for (int i = 0; i < pairs; ++i)
                    a[i] += SimdLanes::load (m + k + t + 2 * i);

            for (int i = 0; i < pairs; ++i)
            {
                const auto mean = a[i] / (double) envelopeWidth;
                e[k + 2 * i] = (float) mean[0];
                e[k + 2 * i + 1] = (float) mean[1];
            }
        }
    }

    SIMD_LANES_AVX2 void sumFrameTileAvx2 (const juce::AudioBuffer<float>& buffer, int firstFrame, int count,
                                           double* sums, std::vector<double>& scratch)
    {
        sumFrameTileBody (buffer, firstFrame, count, sums, scratch);
    }

    void sumFrameTile (const juce::AudioBuffer<float>& buffer, int firstFrame, int count,
                       double* sums, std::vector<double>& scratch)
    {
        if (SimdLanes::useAvx2())
            sumFrameTileAvx2 (buffer, firstFrame, count, sums, scratch);
        else
            sumFrameTileBody (buffer, firstFrame, count, sums, scratch);
    }

    SIMD_LANES_AVX2 void fullEnvelopeMeansAvx2 (const double* m, int count, float* e)
    {
        fullEnvelopeMeansBody (m, count, e);
    }

    void fullEnvelopeMeans (const double* m, int count, float* e)
    {
        if (SimdLanes::useAvx2())
            fullEnvelopeMeansAvx2 (m, count, e);
        else
            fullEnvelopeMeansBody (m, count, e);
    }

    /** Onset refinement with the per-rate constants and reusable scratch
        space; one per thread. */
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
            const int numMags = magEnd - magStart;
            channelSums.assign ((size_t) numMags, 0.0f);
            magnitudes.resize ((size_t) numMags);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float* x = buffer.getReadPointer (ch) + magStart;

                for (int i = 0; i < numMags; ++i)
                    channelSums[(size_t) i] += x[i];
            }

            for (int i = 0; i < numMags; ++i)
                magnitudes[(size_t) i] = (double) std::abs (channelSums[(size_t) i]);

            const int numEnv = hi - lo + 1;
            envelope.resize ((size_t) numEnv);

            // Points whose 33 samples all lie inside the buffer run in lanes.
            const int fullFrom = std::max (0, envelopeRadius - lo);
            const int fullCount = std::max (0, std::min (numEnv - 1, last - envelopeRadius - lo) - fullFrom + 1);
            const int laneEnd = fullFrom + fullCount - fullCount % lanes;

            if (laneEnd > fullFrom)
                fullEnvelopeMeans (magnitudes.data() + (lo + fullFrom - envelopeRadius - magStart),
                                   laneEnd - fullFrom, envelope.data() + fullFrom);

            for (int k = 0; k < numEnv; ++k)
            {
                if (k == fullFrom && laneEnd > fullFrom)
                {
                    k = laneEnd - 1;
                    continue;
                }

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
            }

            float peak = 0.0f;
            int peakIndex = 0;

            for (int k = 0; k < numEnv; ++k)
            {
                if (envelope[(size_t) k] > peak)
                {
                    peak = envelope[(size_t) k];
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
        std::vector<float> channelSums, envelope;
        std::vector<double> magnitudes;
    };

    /** Refined positions of every candidate frame, in candidate order. */
    std::vector<int> refineAll (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                const std::vector<int>& candidateFrames)
    {
        std::vector<int> positions (candidateFrames.size());
        const int count = (int) candidateFrames.size();
        const auto serialNs = ParallelWork::refineNsPerSecondOfRate * sampleRate * count;
        ParallelWork::Queue queue (count, 8);

        ParallelWork::run (ParallelWork::workersFor (serialNs, buffer.getNumSamples(), buffer.getNumChannels()), [&]
        {
            TransientFinder finder (buffer, sampleRate);
            int begin, end;

            while (queue.next (begin, end))
                for (int c = begin; c < end; ++c)
                    positions[(size_t) c] = finder.refine (rmsHop * candidateFrames[(size_t) c] + rmsWindow);
        });

        return positions;
    }

    /** Whether the lead-in before `first` is loud compared with the whole
        file: leadRms > 0.3 × fileRms, both from serial sums of squares.

        The serial sums are costly single chains, so they are first bracketed
        from sums in another order (built from the exact frame sums): any
        order of adding n non-negative terms lands within n·u·(1 + n·u) of the
        true total (u = 2^-53), so the serial sum lies within about 2·n·u of
        the other. The comparison only applies monotone steps (divide, sqrt,
        scale) to each sum, so when the bracket decides it the serial sums
        would decide it the same way; only a near tie (or a non-finite sum)
        pays for the serial sums. */
    bool leadInIsLoud (const juce::AudioBuffer<float>& buffer, int first, const std::vector<double>& frameSum)
    {
        const int length = buffer.getNumSamples();
        const int numChannels = buffer.getNumChannels();
        const int leadLength = std::min (first, length);

        const auto fileRmsOf = [&] (double sum) { return std::sqrt (sum / std::max ((double) length * numChannels, 1.0)); };
        const auto leadRmsOf = [&] (double sum) { return std::sqrt (sum / std::max ((double) numChannels * leadLength, 1.0)); };

        // Every fourth frame's window tiles the buffer.
        double fileApprox = 0.0, leadApprox = 0.0;
        int leadCovered = 0;

        for (size_t f = 0; f < frameSum.size(); f += hopsPerWindow)
        {
            fileApprox += frameSum[f];

            if ((juce::int64) rmsHop * (juce::int64) f + rmsWindow <= leadLength)
            {
                leadApprox += frameSum[f];
                leadCovered = rmsHop * (int) f + rmsWindow;
            }
        }

        leadApprox += sumOfSquares (buffer, leadCovered, leadLength);

        const auto bracket = [] (double approx, double terms, double& low, double& high)
        {
            const double u = std::ldexp (1.0, -53);

            if (! std::isfinite (approx) || terms * u > 1.0e-3)
                return false;

            const double margin = 4.0 * terms * u + 1.0e-15;
            low = approx * (1.0 - margin);
            high = approx * (1.0 + margin);
            return true;
        };

        double fileLow, fileHigh, leadLow, leadHigh;

        if (bracket (fileApprox, (double) length * numChannels, fileLow, fileHigh)
            && bracket (leadApprox, (double) leadLength * numChannels, leadLow, leadHigh))
        {
            if (leadRmsOf (leadLow) > 0.3 * fileRmsOf (fileHigh))
                return true;

            if (! (leadRmsOf (leadHigh) > 0.3 * fileRmsOf (fileLow)))
                return false;
        }

        // Too close to call: the serial sums themselves, side by side.
        double sums[2] = {};
        ParallelWork::Queue queue (2, 1);

        const auto leadNs = ParallelWork::serialSumNsPerSample * (double) leadLength * numChannels;

        ParallelWork::run (ParallelWork::workersFor (leadNs, length, numChannels) > 1 ? 2 : 1, [&]
        {
            int begin, end;

            while (queue.next (begin, end))
                sums[begin] = sumOfSquares (buffer, 0, begin == 0 ? length : leadLength);
        });

        return leadRmsOf (sums[1]) > 0.3 * fileRmsOf (sums[0]);
    }
}

std::vector<double> TransientDetector::frameEnergies (const juce::AudioBuffer<float>& buffer)
{
    const int numFrames = (buffer.getNumSamples() + rmsHop - 1) / rmsHop;
    std::vector<double> sums ((size_t) numFrames);
    const int numTiles = (numFrames + tileFrames - 1) / tileFrames;
    ParallelWork::Queue queue (numTiles, 16);

    const auto serialNs = ParallelWork::frameEnergyNsPerSample * (double) buffer.getNumSamples() * buffer.getNumChannels();

    ParallelWork::run (ParallelWork::workersFor (serialNs, buffer.getNumSamples(), buffer.getNumChannels()), [&]
    {
        std::vector<double> scratch;
        int begin, end;

        while (queue.next (begin, end))
            for (int tile = begin; tile < end; ++tile)
            {
                const int first = tile * tileFrames;
                sumFrameTile (buffer, first, std::min (tileFrames, numFrames - first), sums.data() + first, scratch);
            }
    });

    return sums;
}

juce::Array<int> TransientDetector::findStarts (const juce::AudioBuffer<float>& buffer, double sampleRate, float threshold)
{
    const int length = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (sampleRate <= 0.0 || length < 1 || numChannels < 1)
        return {};

    const int numFrames = (length + rmsHop - 1) / rmsHop;

    if (numFrames < 3)
        return { 0 };

    // Positive RMS flux per frame.
    const auto sums = frameEnergies (buffer);
    std::vector<float> flux ((size_t) numFrames, 0.0f);
    float previousRms = 0.0f;
    float largest = 0.0f;

    for (int f = 0; f < numFrames; ++f)
    {
        const int start = rmsHop * f;
        const int end = std::min (start + rmsWindow, length);
        const auto n = (juce::int64) (end - start) * numChannels;
        const auto rms = (float) std::sqrt (sums[(size_t) f] / (double) std::max (n, (juce::int64) 1));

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

    // Candidates follow from the flux alone (a candidate's frame is the
    // reference for the distance whether or not its onset is kept), so all
    // of them can be refined at once and the drop rule applied after.
    std::vector<int> candidates;
    int lastPeak = -minPeakDistance;

    for (int f = 1; f <= numFrames - 2; ++f)
    {
        const float d = flux[(size_t) f];

        if (d >= t && d >= flux[(size_t) f - 1] && d >= flux[(size_t) f + 1] && f - lastPeak >= minPeakDistance)
        {
            candidates.push_back (f);
            lastPeak = f;
        }
    }

    const auto positions = refineAll (buffer, sampleRate, candidates);
    const int afterWindow = std::max ((int) std::trunc (0.01 * sampleRate), 1);
    juce::Array<int> accepted;

    for (const int p : positions)
    {
        // A refined onset too close to the previous one is the same hit.
        if (accepted.isEmpty() || p > accepted.getLast() + afterWindow)
            accepted.add (p);
    }

    if (accepted.isEmpty())
        return { 0 };

    // A loud lead-in is part of the loop and keeps its own slice at 0;
    // a quiet one (count-in, silence) belongs to no slice.
    if (accepted.getFirst() >= 1 && leadInIsLoud (buffer, accepted.getFirst(), sums))
        accepted.insert (0, 0);

    return accepted;
}
