/*
 * Runs the engine's slicing and a plain serial reference over the same generated audio and
 * compares starts, scores, tempo and frame energies, with floating-point values held to their
 * bits. The reference derives a tempo, finds starts on a grid or at onsets, and then scores each
 * slice from the final starts. Seeded signal builders supply ordinary material as well as ties,
 * cancelling channels, tiny lengths and non-finite samples. Tests repeat their work for both
 * kernel builds, and some also force a thread count. Both choices are process-wide switches, so
 * the helpers set them back afterwards.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "engine/ParallelWork.h"
#include "engine/SimdLanes.h"
#include "engine/SliceEngine.h"
#include "engine/TransientDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Slice starts and scores are saved in projects, so the slicing must give
// bit-for-bit the results of the plain serial loops it replaced, for every
// input. These tests hold it against a verbatim copy of those loops.

// The slicing exactly as it was written before it was made fast: plain serial
// loops, kept here unchanged as the oracle. Do not "improve" it; its results
// are the ones stored in users' projects.
namespace reference
{
    // Gives the length of a grid division in beats. An index outside the table takes the nearest
    // end, so 9 counts as 5, a sixth of a beat.
    double beatsForDivision (int index)
    {
        static constexpr double beats[] = { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
        return beats[juce::jlimit (0, 5, index)];
    }

    // Treats the loop as whole bars of four beats: 88200 samples at 44100 Hz with one bar are 4
    // beats in 2 seconds, so 120. The order of the divisions is part of the result, because the
    // tempo is compared bit for bit.
    double loopTempo (int numSamples, double sampleRate, int bars)
    {
        const int b = std::max (bars, 1);

        // With no duration to divide by, a fixed tempo stands in.
        if (sampleRate <= 0.0 || numSamples < 1)
            return 120.0;

        return ((double) b * 4.0) / ((double) numSamples / sampleRate) * 60.0;
    }

    constexpr int rmsWindow = 512;
    // Consecutive windows share 384 of their 512 samples, so one hit raises several frames in a
    // row.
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

            // Widening x before the multiplication would keep digits that the float product rounds
            // away. One running total also passes through the channels in turn, and another order
            // could round differently.
            for (int i = start; i < end; ++i)
                sum += x[i] * x[i];
        }

        return sum;
    }

    juce::Array<int> gridStarts (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                 int gridDiv, int bars)
    {
        const int length = buffer.getNumSamples();

        // An empty list is not the final answer; slice() turns it into a single start at 0.
        if (sampleRate <= 0.0 || length < 1)
            return {};

        const double tempo = loopTempo (length, sampleRate, bars);
        // For 88200 samples at 44100 Hz, one bar and division 2, a beat is 22050 samples and the
        // step 5512.5. The starts are 0, 5513, 11025 and so on, sixteen in all, with halves
        // rounded away from zero.
        const double step = sampleRate * ((60.0 / tempo) * beatsForDivision (gridDiv));

        // Steps below one sample would round to the same start more than once.
        if (step < 1.0)
            return { 0 };

        // Repeated addition, not k × step: stored projects depend on it.
        juce::Array<int> starts;
        // Stopping half a sample early keeps the last rounded start at length - 1 or below. It
        // also drops a start that rounding errors in the sum leave just short of the loop's end.
        const double end = (double) length - 0.5;

        for (double x = 0.0; x < end; x += step)
            starts.add ((int) std::lround (x));

        return starts;
    }

    /** Onset search with the per-rate constants and reusable scratch space. */
    class TransientFinder
    {
    public:
        // At 44100 Hz the search reaches 882 samples back and 441 ahead, and the pre-roll is 66
        // samples. The lower bound of 1 keeps both windows non-empty at very low rates.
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
            // Near the end of the loop frameEnd can lie past the last sample, because the caller
            // passes the full window's end even for a frame that was cut short. Both bounds are
            // therefore clamped.
            const int lo = juce::jlimit (0, last, frameEnd - beforeWindow);
            const int hi = juce::jlimit (0, last, frameEnd + afterWindow);

            if (hi - lo <= 1)
                return juce::jlimit (0, last, frameEnd);

            // |channel sum| once per sample, then the 33-sample means; the
            // means are summed directly (not slid) so no rounding builds up.
            const int magStart = std::max (lo - envelopeRadius, 0);
            // The averages at both ends of the search range read up to 16 samples beyond it, so
            // the magnitudes cover that margin as far as the loop allows. magEnd is exclusive.
            const int magEnd = std::min (hi + envelopeRadius, last) + 1;
            magnitudes.resize ((size_t) (magEnd - magStart));

            for (int i = magStart; i < magEnd; ++i)
            {
                // Channels are added before the absolute value is taken, so opposite channels
                // cancel here although they count fully in the frame energies.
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
                // At the loop's edges the average covers fewer samples and is divided by that
                // smaller count. At sample 0 it spans 17, so the envelope does not sag there.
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

                // The strict comparison keeps the earliest of equal peaks and lets no NaN become
                // the peak.
                if (e > peak)
                {
                    peak = e;
                    peakIndex = k;
                }
            }

            // If the envelope has no peak, as when the channels cancel, the frame's end itself is
            // the onset.
            int p = frameEnd;

            if (peak > 0.0f)
            {
                const double floorLevel = 0.2 * (double) peak;
                int onset = 0;

                // Walks back from the peak to the nearest quiet point. If the level does not fall
                // that far within the range, onset stays 0 and the start comes from the range's
                // beginning.
                for (int k = peakIndex; k >= 1; --k)
                {
                    if ((double) envelope[(size_t) k] <= floorLevel)
                    {
                        onset = k;
                        break;
                    }
                }

                // Moves the cut slightly ahead of the attack. At 44100 Hz a frame end of 1000
                // gives lo = 118; a quiet point at index 300 then gives 118 + 300 - 66 = 352. Near
                // the loop's beginning this can go negative, hence the clamp below.
                p = lo + onset - preRoll;
            }

            return juce::jlimit (0, last, p);
        }

        // The finder keeps a reference, so the buffer must outlive it.
        const juce::AudioBuffer<float>& buffer;
        // Members are initialised in this order, and last is computed from length, so length has
        // to stay in front of it.
        const int length, numChannels, last;
        const int afterWindow, beforeWindow, preRoll;

    private:
        std::vector<float> magnitudes, envelope;
    };

    // Picks frames where the loudness jumps, refines each to a sample position and finally decides
    // whether the lead-in becomes a slice. The starts come out in ascending order.
    juce::Array<int> transientStarts (const juce::AudioBuffer<float>& buffer, double sampleRate, float threshold)
    {
        const int length = buffer.getNumSamples();
        const int numChannels = buffer.getNumChannels();

        if (sampleRate <= 0.0 || length < 1 || numChannels < 1)
            return {};

        // Rounds up, so a partial hop gets a frame: 257 samples give three frames, 256 only two.
        const int numFrames = (length + rmsHop - 1) / rmsHop;

        // A peak is compared with a frame on each side, which takes at least three frames.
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
            // Frames cut short by the loop's end are divided by their own sample count, so they do
            // not read as quieter than they are.
            const auto n = (juce::int64) (end - start) * numChannels;
            const auto rms = (float) std::sqrt (sumOfSquares (buffer, start, end) / (double) std::max (n, (juce::int64) 1));

            if (f > 0)
            {
                // The argument order decides what NaN does: std::max returns its first argument
                // when the comparison fails. A NaN difference therefore stays in the flux, but on
                // the next line it cannot become the largest.
                flux[(size_t) f] = std::max (rms - previousRms, 0.0f);
                largest = std::max (largest, flux[(size_t) f]);
            }

            previousRms = rms;
        }

        // The small floor avoids dividing zero by zero in a silent loop.
        const float norm = std::max (1.0e-9f, largest);

        for (auto& d : flux)
            d /= norm;

        // Maps the setting to a share of the largest jump: 0 gives 0.04, 0.4 gives 0.264 and 1
        // gives 0.6. Larger settings act as 1, while negative ones and NaN take 0.04.
        const float t = threshold >= 0.0f ? 0.04f + 0.56f * std::min (threshold, 1.0f) : 0.04f;
        // Expresses 40 ms in frames, the last factor being 1/128 for the hop. At 44100 Hz that is
        // 13.78, so 14 frames.
        const int minPeakDistance = std::max ((int) std::lround (0.04 * sampleRate * 0.0078125), 1);

        TransientFinder finder (buffer, sampleRate);
        juce::Array<int> accepted;
        // Starting this far back lets frame 1 pass the distance check.
        int lastPeak = -minPeakDistance;

        for (int f = 1; f <= numFrames - 2; ++f)
        {
            const float d = flux[(size_t) f];

            // Equal neighbours are allowed, so a plateau can still count as a peak, and the
            // distance check drops its later frames. The condition is negated as a whole so that a
            // NaN fails it and is skipped; inverted comparisons joined by "or" would let it
            // through.
            if (! (d >= t && d >= flux[(size_t) f - 1] && d >= flux[(size_t) f + 1] && f - lastPeak >= minPeakDistance))
                continue;

            const int p = finder.refine (rmsHop * f + rmsWindow);

            // A refined onset too close to the previous one is the same hit.
            if (accepted.isEmpty() || p > accepted.getLast() + finder.afterWindow)
                accepted.add (p);

            // The distance counts from this frame even if its refined onset was dropped just
            // above.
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

            // An exact tie counts as quiet. The two tie signals below depend on this strict
            // comparison.
            if (leadRms > 0.3 * fileRms)
                accepted.insert (0, 0);
        }

        return accepted;
    }

    // Scores each slice by the share of its energy that survives the low-pass: near 1 for a bass
    // hit, near 0 for a bright one. A slice ends at the next entry of the list, whatever the
    // order, so a start followed by a smaller one is empty and gets the neutral 0.5.
    juce::Array<float> computeSliceScores (const juce::AudioBuffer<float>& buffer,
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
        // Without channels the divisor is 1 and the signal is zero, which leads to 0.5 below
        // instead of a division by zero.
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

            // The filter starts from rest in each slice, so a score does not depend on the audio
            // before it, and slices can be scored independently.
            float y = 0.0f;
            double ex = 0.0, ey = 0.0;

            for (int j = a; j < b; ++j)
            {
                float x = 0.0f;

                for (int ch = 0; ch < numChannels; ++ch)
                    x += buffer.getSample (ch, j);

                x = x / channelDivisor;
                y = y + (x - y) * alpha;
                // As in the frame sums, the product is rounded to float before it joins the double
                // total.
                ex += x * x;
                ey += y * y;
            }

            // Near silence the ratio would be mostly noise, so 0.5 stands in. A NaN total fails
            // the comparison and ends up there as well.
            scores.add (ex > 1.0e-9 ? (float) juce::jlimit (0.0, 1.0, ey / ex) : 0.5f);
        }

        return scores;
    }

    struct Result
    {
        juce::Array<int> starts;
        juce::Array<float> scores;
        double bpm = 0.0;
        int bars = 0;
    };

    // Bars are raised to at least 1 first, because the tempo and the grid both use them. Scoring
    // comes last, since it needs the final starts, including the 0 that replaces an empty list.
    Result slice (const juce::AudioBuffer<float>& buffer, double sampleRate, const SlicingValues& settings)
    {
        Result r;
        r.bars = std::max (settings.bars, 1);
        r.bpm = loopTempo (buffer.getNumSamples(), sampleRate, r.bars);
        r.starts = settings.sliceMode ? gridStarts (buffer, sampleRate, settings.gridDiv, r.bars)
                                      : transientStarts (buffer, sampleRate, settings.threshold);

        if (r.starts.isEmpty())
            r.starts.add (0);

        r.scores = computeSliceScores (buffer, r.starts, sampleRate);
        return r;
    }
}

namespace
{
    enum class Kind { bursts, clicks, tones, quietIntro, loudIntro, leadInTie, leadInNearTie, antiPhase, edgeOnsets, silence, steps, nonFinite, tiny };

    const char* nameOf (Kind k)
    {
        // Indexed by the enum's value, so the names must follow the order of Kind.
        static const char* names[] = { "bursts", "clicks", "tones", "quietIntro", "loudIntro", "leadInTie", "leadInNearTie",
                                       "antiPhase", "edgeOnsets", "silence", "steps", "nonFinite", "tiny" };
        return names[(int) k];
    }

    /** Decaying noise from onset, slightly different on every channel. */
    void addBurst (juce::AudioBuffer<float>& b, juce::Random& random, int onset, float amplitude, double decay)
    {
        // After eight decay lengths the envelope is down to about 0.0003 and the burst is cut off.
        const int end = std::min (b.getNumSamples(), onset + (int) (decay * 8.0));

        for (int i = onset; i < end; ++i)
        {
            const auto v = amplitude * (float) std::exp (-(i - onset) / decay) * (2.0f * random.nextFloat() - 1.0f);

            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                b.addSample (ch, i, v * (1.0f - 0.2f * (float) ch));
        }
    }

    // Leaves 50 to 350 ms between bursts, each with its own level and a decay of 2 to 52 ms. Long
    // decays run into the next burst, and addBurst adds rather than overwrites.
    void addBursts (juce::AudioBuffer<float>& b, juce::Random& random, int from, double rate)
    {
        for (int at = from; at < b.getNumSamples(); at += (int) (rate * (0.05 + 0.3 * random.nextDouble())))
            addBurst (b, random, at, 0.05f + 0.9f * random.nextFloat(), rate * (0.002 + 0.05 * random.nextDouble()));
    }

    // The seed fixes the random values, so a signal can be built again for the second kernel
    // build. The tie kinds return a buffer slightly shorter than asked for.
    juce::AudioBuffer<float> makeSignal (Kind kind, int channels, double rate, int length, int seed)
    {
        const bool tie = kind == Kind::leadInTie || kind == Kind::leadInNearTie;

        if (tie)
            length -= length % 36; // see below

        juce::AudioBuffer<float> b (channels, length);
        b.clear();
        juce::Random random (seed);

        switch (kind)
        {
            case Kind::bursts:
            case Kind::tiny:
                // nextInt needs a positive bound, hence the 1 for buffers of fewer than four
                // samples.
                addBursts (b, random, random.nextInt (std::max (length / 4, 1)), rate);
                break;

            case Kind::clicks:
                // Some pairs closer than the 10 ms drop distance, some 5 ms apart.
                for (int at = 3; at < length; at += (int) (rate * (0.003 + 0.2 * random.nextDouble())))
                    for (int ch = 0; ch < channels; ++ch)
                        b.setSample (ch, at, (random.nextBool() ? 1.0f : -1.0f) * (0.1f + 0.9f * random.nextFloat()));
                break;

            case Kind::tones:
                for (int at = 0; at < length;)
                {
                    const int end = std::min (length, at + (int) (rate * (0.05 + 0.4 * random.nextDouble())));
                    const double hz = 40.0 + 2000.0 * random.nextDouble();
                    const float amplitude = 0.05f + 0.9f * random.nextFloat();

                    for (int i = at; i < end; ++i)
                        for (int ch = 0; ch < channels; ++ch)
                            b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (i - at) / rate + ch));

                    // Gaps of up to a tenth of a second, sometimes none, give both abrupt changes
                    // of tone and onsets out of silence.
                    at = end + random.nextInt ((int) (rate * 0.1) + 1);
                }
                break;

            case Kind::quietIntro:
                for (int i = 0; i < length; ++i)
                    for (int ch = 0; ch < channels; ++ch)
                        b.setSample (ch, i, 0.001f * (2.0f * random.nextFloat() - 1.0f));
                addBursts (b, random, (int) (length * 0.3), rate);
                break;

            case Kind::loudIntro:
                for (int i = 0; i < length / 10; ++i)
                    for (int ch = 0; ch < channels; ++ch)
                        b.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
                addBursts (b, random, length / 5, rate);
                break;

            case Kind::leadInTie:
            case Kind::leadInNearTie:
            {
                // Squares and sums exact: a lead-in of 16u samples at ±3/8
                // (9/64 each) before 25z − u samples at 3/2 (144/64) in a
                // loop of 36z averages 100/64, so leadRms against 0.3 × fileRms
                // is a tie, wherever the onset lands inside the lead-in. Only
                // the serial sums settle it (to "quiet"); nudging one lead-in
                // sample by an ulp tips it to "loud" by far less than any
                // estimate of those sums could tell.
                const int z = length / 36, u = z / 2, lead = 16 * u, loud = 25 * z - u;

                // The mean square 100/64 has the root 1.25, and 0.3 of that is 0.375, the level of
                // the lead-in itself. The samples left after both parts stay at zero and only fill
                // the loop up to 36z.
                for (int ch = 0; ch < channels; ++ch)
                {
                    for (int i = 0; i < lead; ++i)
                        b.setSample (ch, i, (i & 1) ? 0.375f : -0.375f);

                    for (int i = lead; i < lead + loud; ++i)
                        b.setSample (ch, i, 1.5f);

                    // The step goes away from zero, so the lead-in gets louder by the smallest
                    // possible amount.
                    if (kind == Kind::leadInNearTie)
                        b.setSample (ch, 0, std::nextafter (-0.375f, -1.0f));
                }
                break;
            }

            case Kind::antiPhase:
                // Energy for the RMS frames, nothing left in the channel sum.
                for (int at = length / 7; at < length; at += length / 5)
                    for (int i = at; i < std::min (length, at + (int) (rate * 0.05)); ++i)
                    {
                        // A mono buffer has nothing to cancel against and keeps plain pulses; a
                        // third channel stays silent.
                        b.setSample (0, i, 0.5f);
                        if (channels > 1)
                            b.setSample (1, i, -0.5f);
                    }
                break;

            case Kind::edgeOnsets:
                for (int ch = 0; ch < channels; ++ch)
                {
                    // The clamps let even a one-sample buffer through. All three writes then hit
                    // sample 0 and the last one stays.
                    b.setSample (ch, std::min (5, length - 1), 0.9f);
                    b.setSample (ch, std::max (length - 20, 0), 0.8f);
                    b.setSample (ch, std::max (length - 2, 0), -0.7f);
                }
                addBurst (b, random, length / 2, 0.6f, rate * 0.01);
                break;

            case Kind::silence:
                break;

            case Kind::steps:
                // Five equal stretches rise from 0.1 to 0.5, so the level jumps and then holds,
                // with no decay between the onsets.
                for (int i = 0; i < length; ++i)
                    for (int ch = 0; ch < channels; ++ch)
                        b.setSample (ch, i, 0.1f * (float) (1 + (i * 5 / length)));
                break;

            case Kind::nonFinite:
                addBursts (b, random, 0, rate);
                b.setSample (0, length / 3, std::numeric_limits<float>::infinity());
                b.setSample (channels - 1, 2 * length / 3, std::numeric_limits<float>::quiet_NaN());
                break;
        }

        return b;
    }

    // Comparing bits lets a NaN equal the same NaN and tells -0 from +0; comparing floats would do
    // neither.
    std::vector<uint32_t> bitsOf (const juce::Array<float>& values)
    {
        std::vector<uint32_t> bits ((size_t) values.size());

        for (int i = 0; i < values.size(); ++i)
            std::memcpy (&bits[(size_t) i], &values.getReference (i), sizeof (float));

        return bits;
    }

    uint64_t bitsOf (double value)
    {
        uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    std::vector<int> toVector (const juce::Array<int>& a) { return { a.begin(), a.end() }; }

    /** Holds every ParallelWork::run to a number of threads while in scope. */
    struct ForcedWorkers
    {
        // The count is shared by the whole process. The destructor restores 0, the engine's own
        // choice, not an earlier value, so these guards must not be nested.
        explicit ForcedWorkers (int n) { ParallelWork::forcedWorkers().store (n); }
        ~ForcedWorkers() { ParallelWork::forcedWorkers().store (0); }
    };

    /** Slices the buffer both ways and expects identical bits everywhere;
        the engine slices once per entry of threads (0: its own choice). */
    void expectSameSlicing (const juce::AudioBuffer<float>& buffer, double rate, const SlicingValues& settings,
                            std::initializer_list<int> threads = { 0 })
    {
        SharedAudioSource::Ptr source = new SharedAudioSource();
        source->buffer.makeCopyOf (buffer);
        source->sampleRate = rate;

        PatternScene scene;
        scene.setSlicingValues (settings);

        // The reference needs no threads, so one result serves every thread count.
        const auto expected = reference::slice (buffer, rate, settings);
        SCOPED_TRACE (testing::Message() << (settings.sliceMode ? "GRID div " : "TRANSIENT threshold ")
                                         << (settings.sliceMode ? (float) settings.gridDiv : settings.threshold)
                                         << " bars " << settings.bars);

        for (const int n : threads)
        {
            SCOPED_TRACE (testing::Message() << "threads " << n);
            const ForcedWorkers forced (n);
            // Fresh data for each run keeps results of an earlier thread count from passing as new
            // ones.
            DalkoSampleData data;
            data.source = source;
            DalkoAudioProcessor::applySlicingFor (scene, data);

            EXPECT_EQ (toVector (data.sliceStarts), toVector (expected.starts));
            EXPECT_EQ (bitsOf (data.sliceScores), bitsOf (expected.scores));
            EXPECT_EQ (bitsOf (data.bpm.load()), bitsOf (expected.bpm));
            EXPECT_EQ (data.bars.load(), expected.bars);
        }
    }

    // The fields are threshold, grid mode, division and bars. Two thresholds lie outside 0 to 1 to
    // compare the clamping as well.
    const SlicingValues settingsTable[] = {
        { 0.0f, false, 2, 1 }, { 0.4f, false, 2, 1 }, { 1.0f, false, 2, 1 },
        { -0.5f, false, 2, 2 }, { 1.5f, false, 2, 2 },
        { 0.4f, true, 2, 1 }, { 0.4f, true, 4, 3 }, { 0.4f, true, 5, 8 },
    };
    /** Runs check with the AVX2 builds of the kernels (where this CPU has
        them), then with the baseline builds that other CPUs run. */
    template <typename Check>
    void forEachKernelBuild (Check&& check)
    {
        for (const bool avx2 : { true, false })
        {
            // This switch is global too, and it is turned back on after the loop so that later
            // tests run with the faster kernels again.
            SimdLanes::avx2Allowed().store (avx2);
            SCOPED_TRACE (avx2 ? "AVX2 kernels" : "baseline kernels");
            check();
        }

        SimdLanes::avx2Allowed().store (true);
    }
}

//==============================================================================
TEST (SliceEngineEquivalence, EverySignalShapeRateAndChannelCountSlicesBitForBit)
{
    forEachKernelBuild ([]
    {
        const Kind kinds[] = { Kind::bursts, Kind::clicks, Kind::tones, Kind::quietIntro, Kind::loudIntro, Kind::leadInTie,
                               Kind::leadInNearTie, Kind::antiPhase, Kind::edgeOnsets, Kind::silence, Kind::steps, Kind::nonFinite };
        // Declared inside the lambda, so both kernel builds start from the same seed and see the
        // same signals.
        int seed = 1;

        for (const double rate : { 11025.0, 44100.0, 48000.0, 96000.0 })
            for (const int channels : { 1, 2, 3 })
                for (const auto kind : kinds)
                {
                    // 1.3 s, a length that is no multiple of 128.
                    const int length = (int) (rate * 1.3) + 77;
                    const auto buffer = makeSignal (kind, channels, rate, length, seed++);
                    SCOPED_TRACE (testing::Message() << nameOf (kind) << ", " << channels << " ch, " << rate << " Hz, " << length << " samples");

                    for (const auto& settings : settingsTable)
                        expectSameSlicing (buffer, rate, settings);
                }
    });
}

TEST (SliceEngineEquivalence, TinyAndOddLengthsSliceBitForBit)
{
    forEachKernelBuild ([]
    {
        int seed = 100;

        // The lengths sit on and beside the limits of the frame logic: multiples of the 128-sample
        // hop, the full 512-sample window, and 256 against 257, where the onset search gets its
        // third frame.
        for (const int length : { 1, 2, 3, 127, 128, 129, 255, 256, 257, 300, 383, 384, 385, 511, 512, 513, 640, 1000, 1025, 2047, 4099, 9001 })
            for (const int channels : { 1, 2, 3 })
                for (const auto kind : { Kind::tiny, Kind::clicks, Kind::edgeOnsets })
                {
                    const auto buffer = makeSignal (kind, channels, 44100.0, length, seed++);
                    SCOPED_TRACE (testing::Message() << nameOf (kind) << ", " << channels << " ch, " << length << " samples");

                    for (const auto& settings : settingsTable)
                        expectSameSlicing (buffer, 44100.0, settings);
                }
    });
}

TEST (SliceEngineEquivalence, LongLoopsSplitOverThreadsSliceBitForBit)
{
    forEachKernelBuild ([]
    {
        const struct { Kind kind; int channels; double rate; double seconds; } cases[] = {
            { Kind::bursts, 2, 44100.0, 20.0 },
            { Kind::quietIntro, 1, 48000.0, 15.0 },
            { Kind::loudIntro, 3, 96000.0, 8.0 },
            { Kind::leadInTie, 2, 44100.0, 12.0 },
            { Kind::leadInNearTie, 2, 44100.0, 12.0 },
            { Kind::tones, 2, 11025.0, 40.0 },
        };
        int seed = 500;

        for (const auto& c : cases)
        {
            // The extra samples leave a partial hop at the end of these loops.
            const auto buffer = makeSignal (c.kind, c.channels, c.rate, (int) (c.rate * c.seconds) + 31, seed++);
            SCOPED_TRACE (testing::Message() << nameOf (c.kind) << ", " << c.channels << " ch, " << c.rate << " Hz, " << c.seconds << " s");

            // Loops this short slice on one thread by the engine's own choice;
            // forced helpers hold the split work to the same bits.
            for (const auto& settings : { SlicingValues { 0.0f, false, 2, 1 }, SlicingValues { 0.4f, false, 2, 4 },
                                          SlicingValues { 0.4f, true, 3, 4 } })
                expectSameSlicing (buffer, c.rate, settings, { 0, 3 });
        }
    });
}

TEST (SliceEngineEquivalence, FrameEnergiesAreTheSerialWindowSums)
{
    forEachKernelBuild ([]
    {
        // The frame sums feed the RMS through float rounding, which hides most
        // changes of summing order from the slice starts; held here directly.
        int seed = 700;

        for (const int length : { 0, 1, 127, 128, 129, 511, 512, 513, 1000, 4099, 70001, 400000 })
            for (const int channels : { 0, 1, 2, 3 })
                for (const auto kind : { Kind::bursts, Kind::tones, Kind::nonFinite, Kind::silence })
                {
                    // This signal writes its two special values at fixed places, so it needs
                    // samples and a channel to hold them.
                    if (kind == Kind::nonFinite && (length < 3 || channels < 1))
                        continue;

                    const auto buffer = makeSignal (kind, channels, 44100.0, length, seed++);
                    SCOPED_TRACE (testing::Message() << nameOf (kind) << ", " << channels << " ch, " << length << " samples");

                    std::vector<uint64_t> expected;

                    // One sum per hop start, with windows at the end cut to the loop. An empty
                    // buffer expects an empty list, and one without channels a zero for each
                    // frame.
                    for (int start = 0; start < length; start += reference::rmsHop)
                        expected.push_back (bitsOf (reference::sumOfSquares (buffer, start, std::min (start + reference::rmsWindow, length))));

                    // Helpers only share the work once it is several claims of tiles long.
                    for (const int threads : length >= 70001 ? std::vector<int> { 0, 3 } : std::vector<int> { 0 })
                    {
                        const ForcedWorkers forced (threads);
                        std::vector<uint64_t> actual;

                        for (const double e : TransientDetector::frameEnergies (buffer))
                            actual.push_back (bitsOf (e));

                        EXPECT_EQ (actual, expected) << "threads " << threads;
                    }
                }
    });
}

TEST (SliceEngineEquivalence, ScoresOfAnyStartListMatchBitForBit)
{
    forEachKernelBuild ([]
    {
        const int length = 200000;
        int seed = 900;

        for (const int channels : { 1, 2, 3 })
        {
            const auto buffer = makeSignal (Kind::bursts, channels, 44100.0, length, seed++);
            // The cuts have their own generator, so their places do not depend on how many random
            // values the signal used.
            juce::Random random (seed++);

            // Unsorted, repeated, negative and out-of-range starts, slices of a
            // sample or two, one long slice among short ones, many random cuts.
            std::vector<juce::Array<int>> lists = {
                { 0 }, { length - 1 }, { length }, { -50 }, { 0, 0, 0 },
                { 5000, 0, 100000, 99999, length + 10, -3, 150000 },
                { 0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 150000 },
            };

            juce::Array<int> many, dense;
            // Gaps run from 1 to 4000 samples here, and from 1 to 3 in the dense list, whose last
            // slice then takes almost the whole buffer.
            for (int at = 0; at < length; at += 1 + random.nextInt (4000))
                many.add (at);
            for (int at = 0; at < 3000; at += 1 + random.nextInt (3))
                dense.add (at);
            lists.push_back (many);
            lists.push_back (dense);

            // At rate 0 the scoring counts the rate as 1 Hz. The filter coefficient becomes 1, the
            // filter passes everything, and slices with a signal score about 1.
            for (const double rate : { 11025.0, 44100.0, 96000.0, 0.0 })
                for (const auto& starts : lists)
                {
                    SCOPED_TRACE (testing::Message() << channels << " ch, " << rate << " Hz, " << starts.size() << " starts");
                    EXPECT_EQ (bitsOf (SliceEngine::computeSliceScores (buffer, starts, rate)),
                               bitsOf (reference::computeSliceScores (buffer, starts, rate)));
                }
        }

        // A buffer without channels has samples but no signal.
        const juce::AudioBuffer<float> noChannels (0, 1000);
        // Each of these slices has samples but zero energy, so the expected scores are three times
        // 0.5.
        const juce::Array<int> starts { 0, 10, 500 };
        EXPECT_EQ (bitsOf (SliceEngine::computeSliceScores (noChannels, starts, 44100.0)),
                   bitsOf (reference::computeSliceScores (noChannels, starts, 44100.0)));
    });
}
