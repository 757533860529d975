/*
 * Cuts a loop into slices, on a musical grid or at detected transients, and rates each slice by
 * the share of its energy that passes a low-pass filter. applySlicingFor drives it: it stores the
 * tempo, picks the starts and hands them to computeSliceScores, which needs the final list because
 * each slice ends where the next begins. The scoring clamps the starts to sample ranges and lets
 * workers draw them from one shared queue, each worker filtering eight at once. Every slice is
 * filtered from a zero state and writes only its own score, so the split over threads and lanes
 * does not affect the values.
 */
#include "engine/SliceEngine.h"
#include "engine/ParallelWork.h"
#include "engine/SimdLanes.h"
#include "engine/TransientDetector.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Message thread only (plus the helper threads it starts and joins). Every
// type, constant and order of arithmetic below is deliberate: slice positions
// and scores are stored in projects and must come out the same on every load.

namespace
{
    // Start samples of an even grid over the whole loop, the first at 0. With 88200 samples at
    // 44100 Hz, one bar and gridDiv 2, the tempo is 120 and the step 5512.5, giving 16 starts: 0,
    // 5513, 11025, 16538 and so on (lround takes halves away from zero).
    juce::Array<int> gridStarts (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                 int gridDiv, int bars)
    {
        const int length = buffer.getNumSamples();

        if (sampleRate <= 0.0 || length < 1)
            return {};

        const double tempo = SliceEngine::loopTempo (length, sampleRate, bars);
        const double step = sampleRate * ((60.0 / tempo) * SliceEngine::beatsForDivision (gridDiv));

        // Steps shorter than a sample would round several starts to the same position, so such a
        // short loop stays one slice.
        if (step < 1.0)
            return { 0 };

        // Repeated addition, not k × step: stored projects depend on it.
        juce::Array<int> starts;
        // Half a sample short of the length, so that the largest rounded start is length - 1. It
        // also drops a last x that accumulated rounding leaves just below the length, which would
        // otherwise add a start at the very end.
        const double end = (double) length - 0.5;

        for (double x = 0.0; x < end; x += step)
            starts.add ((int) std::lround (x));

        return starts;
    }

    /** The per-sample channel mean that the scores filter: the channel sum
        from 0.0f, then divided by the channel count (0 without channels).
        Dividing by a power of two equals multiplying by its exact
        reciprocal, which is much cheaper. */
    class ChannelMean
    {
    public:
        // Keeps the buffer's own channel pointer table, not a copy, so the buffer must outlive
        // this object and keep its storage. channelDivisor must not be 0.
        ChannelMean (const juce::AudioBuffer<float>& buffer, float channelDivisor)
            : channels (buffer.getArrayOfReadPointers()),
              numChannels (buffer.getNumChannels()),
              divisor (channelDivisor),
              reciprocal (1.0f / channelDivisor)
        {
            int exponent = 0;
            // frexp returns a mantissa in [0.5, 1), and exactly 0.5 only for powers of two: 2
            // gives 0.5, 3 gives 0.75. Other reciprocals are inexact, so multiplying by them could
            // change the last bit.
            powerOfTwo = std::frexp (channelDivisor, &exponent) == 0.5f;
        }

        /** The means of the samples [from, from + n) into mono[0 … n). */
        void compute (int from, int n, float* mono) const noexcept
        {
            std::fill (mono, mono + n, 0.0f);

            // Going channel by channel still adds the channels of each sample in ascending order,
            // so the float rounding matches a per-sample sum.
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const float* x = channels[ch] + from;

                for (int j = 0; j < n; ++j)
                    mono[j] += x[j];
            }

            if (powerOfTwo)
                for (int j = 0; j < n; ++j)
                    mono[j] = mono[j] * reciprocal;
            else
                for (int j = 0; j < n; ++j)
                    mono[j] = mono[j] / divisor;
        }

        // Only a hint to the cache, without effect on the values. The stride of 16 floats is 64
        // bytes, the usual cache line; a count of 0 does nothing.
        void prefetch (int from, int count) const noexcept
        {
            for (int ch = 0; ch < numChannels; ++ch)
                for (int j = 0; j < count; j += 16)
                    __builtin_prefetch (channels[ch] + from + j);
        }

    private:
        const float* const* channels;
        const int numChannels;
        const float divisor, reciprocal;
        bool powerOfTwo = false;
    };

    /** Scores the non-empty slices [from[i], to[i]) that it takes from the
        queue, eight at a time: each lane runs one slice's filter and sums
        exactly as a lone loop would, the lanes only share the instructions.
        The lanes read the buffer through short transposed blocks. */
    SIMD_LANES_BODY void scoreSlicesBody (const juce::AudioBuffer<float>& buffer, float alpha, float channelDivisor,
                                          const std::vector<int>& from, const std::vector<int>& to,
                                          ParallelWork::Queue& queue, std::vector<float>& scores)
    {
        constexpr int lanes = 8;
        constexpr int chunk = 256;
        float block[chunk * lanes];
        float monoSpace[lanes][chunk];
        float* mono[lanes];
        const ChannelMean mean (buffer, channelDivisor);

        for (int l = 0; l < lanes; ++l)
            mono[l] = monoSpace[l];
        // Lane l lives in y[l / 4][l % 4] and in ex and ey at [l / 2][l % 2]: lane 5 is y[1][1]
        // and ex[2][1]. ex sums the input energy, ey the filtered energy.
        SimdLanes::Float4 y[lanes / 4] = {};
        SimdLanes::Double2 ex[lanes / 2] = {}, ey[lanes / 2] = {};
        int slice[lanes], position[lanes], remaining[lanes];
        int claimed = 0, claimedEnd = 0, active = 0;

        // Uses up the claimed index range before asking the queue for another; -1 means no work is
        // left. Empty slices are skipped and keep the score the caller preset. A reversed range
        // must not get through either: its negative length would become the step count of all
        // lanes.
        const auto nextSlice = [&]
        {
            for (;;)
            {
                while (claimed < claimedEnd)
                {
                    const int i = claimed++;

                    if (from[(size_t) i] < to[(size_t) i])
                        return i;
                }

                if (! queue.next (claimed, claimedEnd))
                    return -1;
            }
        };

        // Loads the next slice into lane l and clears that lane's filter and sums alone, since the
        // other lanes are mid-slice. Without a slice the lane is left idle, marked by a negative
        // index and not counted in active.
        const auto startLane = [&] (int l)
        {
            slice[l] = nextSlice();

            if (slice[l] < 0)
                return;

            position[l] = from[(size_t) slice[l]];
            remaining[l] = to[(size_t) slice[l]] - position[l];
            y[l / 4][l % 4] = 0.0f;
            ex[l / 2][l % 2] = ey[l / 2][l % 2] = 0.0;
            ++active;
        };

        for (int l = 0; l < lanes; ++l)
            startLane (l);

        while (active > 0)
        {
            // A round runs only as far as the shortest remaining slice, so no lane passes its end.
            // With 1000 and 300 samples left, the rounds take 256, then 44, after which the second
            // lane is refilled.
            int steps = chunk;

            for (int l = 0; l < lanes; ++l)
                if (slice[l] >= 0)
                    steps = std::min (steps, remaining[l]);

            // The lanes' next samples, transposed four by four so that each
            // step reads its eight inputs at once. Idle lanes run on zeros;
            // their results are never read.
            for (int l = 0; l < lanes; ++l)
            {
                if (slice[l] >= 0)
                    mean.compute (position[l], steps, mono[l]);
                else
                    std::fill (mono[l], mono[l] + steps, 0.0f);
            }

            for (int h = 0; h < lanes / 4; ++h)
            {
                const float* const* m = mono + 4 * h;
                int s = 0;

                for (; s + 4 <= steps; s += 4)
                {
                    // For rows a, b, c, d, t0 is a0 b0 a1 b1 and t2 is c0 d0 c1 d1; their low
                    // halves joined give a0 b0 c0 d0, the four lanes' samples for step s.
                    const auto t0 = __builtin_shufflevector (SimdLanes::load (m[0] + s), SimdLanes::load (m[1] + s), 0, 4, 1, 5);
                    const auto t1 = __builtin_shufflevector (SimdLanes::load (m[0] + s), SimdLanes::load (m[1] + s), 2, 6, 3, 7);
                    const auto t2 = __builtin_shufflevector (SimdLanes::load (m[2] + s), SimdLanes::load (m[3] + s), 0, 4, 1, 5);
                    const auto t3 = __builtin_shufflevector (SimdLanes::load (m[2] + s), SimdLanes::load (m[3] + s), 2, 6, 3, 7);
                    SimdLanes::store (block + (s + 0) * lanes + 4 * h, __builtin_shufflevector (t0, t2, 0, 1, 4, 5));
                    SimdLanes::store (block + (s + 1) * lanes + 4 * h, __builtin_shufflevector (t0, t2, 2, 3, 6, 7));
                    SimdLanes::store (block + (s + 2) * lanes + 4 * h, __builtin_shufflevector (t1, t3, 0, 1, 4, 5));
                    SimdLanes::store (block + (s + 3) * lanes + 4 * h, __builtin_shufflevector (t1, t3, 2, 3, 6, 7));
                }

                // The one to three steps left over when steps is not a multiple of four, in the
                // same layout.
                for (; s < steps; ++s)
                    for (int i = 0; i < 4; ++i)
                        block[s * lanes + 4 * h + i] = m[i][s];
            }

            // Eight lanes read sixteen or more streams at once, too many for
            // the hardware prefetcher: fetch the next round's samples.
            for (int l = 0; l < lanes; ++l)
                if (slice[l] >= 0)
                    mean.prefetch (position[l] + steps, std::min (remaining[l] - steps, chunk));

            for (int s = 0; s < steps; ++s)
            {
                for (int h = 0; h < lanes / 4; ++h)
                {
                    const auto x = SimdLanes::load (block + s * lanes + 4 * h);
                    // The squares are taken in float and widened only for the sums; squaring in
                    // double would round differently and alter stored scores. The low and high
                    // halves land in the ex and ey entries that lane l reads back below.
                    y[h] = y[h] + (x - y[h]) * alpha;
                    const auto xx = x * x;
                    const auto yy = y[h] * y[h];
                    ex[2 * h] += SimdLanes::lowToDoubles (xx);
                    ex[2 * h + 1] += SimdLanes::highToDoubles (xx);
                    ey[2 * h] += SimdLanes::lowToDoubles (yy);
                    ey[2 * h + 1] += SimdLanes::highToDoubles (yy);
                }
            }

            for (int l = 0; l < lanes; ++l)
            {
                if (slice[l] < 0)
                    continue;

                position[l] += steps;
                remaining[l] -= steps;

                if (remaining[l] == 0)
                {
                    const double e = ex[l / 2][l % 2];
                    // Near-silent slices get the neutral 0.5, as their ratio would be mostly noise
                    // or 0 / 0. Workers write to the shared vector without a lock, which relies on
                    // each index being claimed once and on the vector never being resized here.
                    scores[(size_t) slice[l]] = e > 1.0e-9 ? (float) juce::jlimit (0.0, 1.0, ey[l / 2][l % 2] / e) : 0.5f;
                    --active;
                    // Refills the lane at once, so lanes stay busy until the queue runs dry.
                    startLane (l);
                }
            }
        }
    }

    // The body has to be inlined here to be compiled for AVX2; call this only after useAvx2()
    // returned true.
    SIMD_LANES_AVX2 void scoreSlicesAvx2 (const juce::AudioBuffer<float>& buffer, float alpha, float channelDivisor,
                                          const std::vector<int>& from, const std::vector<int>& to,
                                          ParallelWork::Queue& queue, std::vector<float>& scores)
    {
        scoreSlicesBody (buffer, alpha, channelDivisor, from, to, queue, scores);
    }

    void scoreSlices (const juce::AudioBuffer<float>& buffer, float alpha, float channelDivisor,
                      const std::vector<int>& from, const std::vector<int>& to,
                      ParallelWork::Queue& queue, std::vector<float>& scores)
    {
        if (SimdLanes::useAvx2())
            scoreSlicesAvx2 (buffer, alpha, channelDivisor, from, to, queue, scores);
        else
            scoreSlicesBody (buffer, alpha, channelDivisor, from, to, queue, scores);
    }
}

double SliceEngine::beatsForDivision (int index)
{
    // A beat is a quarter note, so index 4 (a third of a beat) gives 12 steps per four-beat bar.
    static constexpr double beats[] = { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
    return beats[juce::jlimit (0, 5, index)];
}

double SliceEngine::loopTempo (int numSamples, double sampleRate, int bars)
{
    const int b = std::max (bars, 1);

    if (sampleRate <= 0.0 || numSamples < 1)
        return 120.0;

    // 88200 samples at 44100 Hz last 2 s: one bar gives 4 / 2 × 60 = 120, two bars give 240.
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

    // One-pole low-pass at 200 Hz, in single precision.
    const float alpha = 1.0f - std::exp (-1256.6371f / (float) std::max (sampleRate, 1.0));
    // At least 1, so a buffer without channels yields a mean of 0 instead of 0 / 0.
    const float channelDivisor = (float) std::max (numChannels, 1);

    // A slice that is empty after clamping scores 0.5.
    std::vector<int> from ((size_t) n), to ((size_t) n);
    std::vector<float> result ((size_t) n, 0.5f);
    juce::int64 work = 0;

    for (int i = 0; i < n; ++i)
    {
        // Starts {0, 500, 500, 1200} in 1000 samples become [0, 500), [500, 500), [500, 1000) and
        // [1000, 1000); the second and fourth are empty. Samples before the first start belong to
        // no slice, and a start above its successor makes an empty slice.
        const int a = juce::jlimit (0, length, starts[i]);
        const int b = juce::jlimit (0, length, i + 1 < n ? starts[i + 1] : length);
        from[(size_t) i] = a;
        to[(size_t) i] = b;

        if (a < b)
            work += b - a;
    }

    if (work > 0)
    {
        ParallelWork::Queue queue (n, 4);

        const auto serialNs = ParallelWork::scoreNsPerSample * (double) work * std::max (numChannels, 2);

        // The lambda holds references to locals, so every worker must have finished by the time
        // run returns.
        ParallelWork::run (ParallelWork::workersFor (serialNs, length, numChannels), [&]
        {
            scoreSlices (buffer, alpha, channelDivisor, from, to, queue, result);
        });
    }

    scores.addArray (result.data(), n);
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
                                     : TransientDetector::findStarts (buffer, sampleRate, settings.threshold);

    // Guarantees at least one slice, also when the grid gave none for an empty buffer or a rate
    // that is not positive. For an empty buffer the score list still comes out empty, so it can be
    // shorter than sliceStarts.
    if (starts.isEmpty())
        starts.add (0);

    // starts is moved from here on, so the scoring below reads the stored list.
    data.sliceStarts = std::move (starts);
    data.sliceScores = SliceEngine::computeSliceScores (buffer, data.sliceStarts, sampleRate);
}
