#include "engine/SliceVoice.h"
#include "engine/DalkoSampler.h"
#include "engine/FourPointInterpolation.h"
#include "engine/SimdLanes.h"

#include <algorithm>

#if SIMD_LANES_HAS_AVX2
 #include <immintrin.h>
#endif

namespace
{
   #if SIMD_LANES_HAS_AVX2
    /** catmullRom of eight lanes from their four samples, in the same
        operation order as the scalar spline, so each lane equals it. */
    SIMD_LANES_AVX2 inline __m256 spline8 (__m256 y0, __m256 y1, __m256 y2, __m256 y3, __m256 t) noexcept
    {
        const auto k05 = _mm256_set1_ps (0.5f), kNeg05 = _mm256_set1_ps (-0.5f), k15 = _mm256_set1_ps (1.5f),
                   k25 = _mm256_set1_ps (2.5f), k2 = _mm256_set1_ps (2.0f);

        const auto a = _mm256_add_ps (_mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (kNeg05, y0), _mm256_mul_ps (k15, y1)),
                                                     _mm256_mul_ps (k15, y2)),
                                      _mm256_mul_ps (k05, y3));
        const auto b = _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (y0, _mm256_mul_ps (k25, y1)), _mm256_mul_ps (k2, y2)),
                                      _mm256_mul_ps (k05, y3));
        const auto c = _mm256_add_ps (_mm256_mul_ps (kNeg05, y0), _mm256_mul_ps (k05, y2));

        auto v = _mm256_add_ps (_mm256_mul_ps (a, t), b);
        v = _mm256_add_ps (_mm256_mul_ps (v, t), c);
        return _mm256_add_ps (_mm256_mul_ps (v, t), y1);
    }

    /** True when the eight y0 indices run first[0], first[0] + 1, … : a
        voice or grain reading at the file's own rate. */
    SIMD_LANES_AVX2 inline bool consecutive (__m256i first) noexcept
    {
        const auto expected = _mm256_add_epi32 (_mm256_set1_epi32 (_mm256_cvtsi256_si32 (first)),
                                                _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
        return _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpeq_epi32 (first, expected))) == 0xff;
    }

    /** catmullRom at eight positions whose four samples all lie inside the
        file (y0 of position j at channel + first[j]); when the positions are
        consecutive, their samples are four straight loads. */
    SIMD_LANES_AVX2 inline __m256 splines8 (const float* channel, const int* first, bool inRow, __m256 t) noexcept
    {
        if (inRow)
        {
            const auto* y = channel + first[0];
            return spline8 (_mm256_loadu_ps (y), _mm256_loadu_ps (y + 1), _mm256_loadu_ps (y + 2), _mm256_loadu_ps (y + 3), t);
        }

        // Positions j and j + 4 share a register, one per 128-bit half; the
        // in-half transpose then gives y0 … y3 of all eight.
        __m256 r[4];

        for (int j = 0; j < 4; ++j)
            r[j] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (channel + first[j])),
                                         _mm_loadu_ps (channel + first[j + 4]), 1);

        const auto t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpacklo_ps (r[2], r[3]);
        const auto t2 = _mm256_unpackhi_ps (r[0], r[1]), t3 = _mm256_unpackhi_ps (r[2], r[3]);

        return spline8 (_mm256_shuffle_ps (t0, t1, 0x44), _mm256_shuffle_ps (t0, t1, 0xee),
                        _mm256_shuffle_ps (t2, t3, 0x44), _mm256_shuffle_ps (t2, t3, 0xee), t);
    }

    /** Eight read positions (xa the first four, xb the last four) taken
        apart as the scalar read takes each: the index of its y0 sample
        (floor − 1) and the fraction. */
    struct Positions8
    {
        alignas (32) int first[8];
        __m256 t;
        bool inRow;  // the y0 indices run first[0], first[0] + 1, …
    };

    /** False, leaving p unset, when a position has one of its four samples
        outside a file whose last y0 index is below lastFirst. */
    SIMD_LANES_AVX2 inline bool locate8 (__m256d xa, __m256d xb, __m256i lastFirst, Positions8& p) noexcept
    {
        const auto one = _mm256_set1_pd (1.0);
        const auto minusOne = _mm256_set1_epi32 (-1);

        auto fa = _mm256_cvtepi32_pd (_mm256_cvttpd_epi32 (xa));
        auto fb = _mm256_cvtepi32_pd (_mm256_cvttpd_epi32 (xb));
        fa = _mm256_sub_pd (fa, _mm256_and_pd (_mm256_cmp_pd (xa, fa, _CMP_LT_OQ), one));
        fb = _mm256_sub_pd (fb, _mm256_and_pd (_mm256_cmp_pd (xb, fb, _CMP_LT_OQ), one));

        const auto first = _mm256_add_epi32 (_mm256_set_m128i (_mm256_cvttpd_epi32 (fb), _mm256_cvttpd_epi32 (fa)), minusOne);
        const auto inside = _mm256_and_si256 (_mm256_cmpgt_epi32 (first, minusOne), _mm256_cmpgt_epi32 (lastFirst, first));
        if (_mm256_movemask_ps (_mm256_castsi256_ps (inside)) != 0xff)
            return false;

        p.t = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_sub_pd (xb, fb)), _mm256_cvtpd_ps (_mm256_sub_pd (xa, fa)));
        _mm256_store_si256 (reinterpret_cast<__m256i*> (p.first), first);
        p.inRow = consecutive (first);
        return true;
    }

    /** StereoSource::readRun eight positions at a time: the same floor,
        fraction and spline, lane by lane, so the same values. Near the file's
        edges (and for the last few positions) it reads position by position. */
    SIMD_LANES_AVX2 void readRunAvx2 (const FourPointInterpolation::StereoSource& src, const double* x, int count,
                                      float* outLeft, float* outRight) noexcept
    {
        const auto lastFirst = _mm256_set1_epi32 (src.numSamples - 3); // y0 index must stay below this
        int k = 0;

        for (; k + 8 <= count; k += 8)
        {
            Positions8 p;
            if (! locate8 (_mm256_loadu_pd (x + k), _mm256_loadu_pd (x + k + 4), lastFirst, p))
            {
                for (int j = 0; j < 8; ++j)
                    src.read (x[k + j], outLeft[k + j], outRight[k + j]);

                continue;
            }

            const auto left = splines8 (src.left, p.first, p.inRow, p.t);
            _mm256_storeu_ps (outLeft + k, left);
            _mm256_storeu_ps (outRight + k, src.stereo ? splines8 (src.right, p.first, p.inRow, p.t) : left);
        }

        for (; k < count; ++k)
            src.read (x[k], outLeft[k], outRight[k]);
    }
   #endif

    /** src.readRun, eight positions at a time where the voice was started with wide reads. */
    inline void readRun (const FourPointInterpolation::StereoSource& src, bool wide, const double* x, int count,
                         float* outLeft, float* outRight) noexcept
    {
       #if SIMD_LANES_HAS_AVX2
        if (wide)
        {
            readRunAvx2 (src, x, count, outLeft, outRight);
            return;
        }
       #else
        juce::ignoreUnused (wide);
       #endif

        src.readRun (x, count, outLeft, outRight);
    }

    /** One grain's reads, as SliceVoice::readGrain sets them up. */
    struct GrainRead
    {
        const FourPointInterpolation::StereoSource& src;
        double base, direction, readPos, grainStep;
        int kBegin, kEnd, fullWeightUpTo;
        const float* window;
        float* ringL;
        float* ringR;
        int ringSize, ringPos;
    };

    /** Overlap-adds the grain's offsets [kBegin, kEnd) into the rings from
        the cell at ringPos: offset k reads base + direction × (readPos + k ×
        grainStep), weighted by the window (1 up to fullWeightUpTo). */
    void addGrain (const GrainRead& g) noexcept
    {
        constexpr auto maxRun = FourPointInterpolation::StereoSource::maxRun;
        float weights[maxRun];
        double readAt[maxRun];
        float valuesL[maxRun], valuesR[maxRun];

        for (int k0 = g.kBegin; k0 < g.kEnd; k0 += maxRun)
        {
            const auto m = std::min (maxRun, g.kEnd - k0);

            for (int j = 0; j < m; ++j)
            {
                const auto k = k0 + j;
                readAt[j] = g.base + g.direction * (g.readPos + k * g.grainStep);
                weights[j] = k <= g.fullWeightUpTo ? 1.0f : g.window[k];
            }

            g.src.readRun (readAt, m, valuesL, valuesR);

            auto cell = g.ringPos + k0;
            if (cell >= g.ringSize)
                cell -= g.ringSize;

            // At most one wrap of the ring: add in (up to) two straight spans.
            for (int j = 0; j < m;)
            {
                const auto span = std::min (m - j, g.ringSize - cell);
                auto* ringL = g.ringL + cell;
                auto* ringR = g.ringR + cell;

                for (int q = 0; q < span; ++q)
                {
                    ringL[q] += valuesL[j + q] * weights[j + q];
                    ringR[q] += valuesR[j + q] * weights[j + q];
                }

                j += span;
                cell = 0;
            }
        }
    }

   #if SIMD_LANES_HAS_AVX2
    /** addGrain eight offsets at a time, positions, reads, weights and
        ring sums kept in registers: the same operations on every offset, so
        the same sums. Offsets near the file's edges, across the ring's wrap
        or where the full weight ends go one by one. */
    SIMD_LANES_AVX2 void addGrainAvx2 (const GrainRead& g) noexcept
    {
        const auto& src = g.src;

        const auto addOne = [&] (int k)
        {
            float l, r;
            src.read (g.base + g.direction * (g.readPos + k * g.grainStep), l, r);
            const auto w = k <= g.fullWeightUpTo ? 1.0f : g.window[k];
            auto cell = g.ringPos + k;
            if (cell >= g.ringSize)
                cell -= g.ringSize;

            g.ringL[cell] += l * w;
            g.ringR[cell] += r * w;
        };

        const auto lastFirst = _mm256_set1_epi32 (src.numSamples - 3); // y0 index must stay below this
        const auto base = _mm256_set1_pd (g.base), direction = _mm256_set1_pd (g.direction);
        const auto readPos = _mm256_set1_pd (g.readPos), step = _mm256_set1_pd (g.grainStep);
        const auto offsets = _mm_setr_epi32 (0, 1, 2, 3);
        int k = g.kBegin;

        for (; k + 8 <= g.kEnd; k += 8)
        {
            auto cell = g.ringPos + k;
            if (cell >= g.ringSize)
                cell -= g.ringSize;

            const bool fullWeight = k + 7 <= g.fullWeightUpTo;

            if (cell + 8 > g.ringSize || (! fullWeight && k <= g.fullWeightUpTo))
            {
                for (int j = 0; j < 8; ++j)
                    addOne (k + j);

                continue;
            }

            const auto ka = _mm256_cvtepi32_pd (_mm_add_epi32 (_mm_set1_epi32 (k), offsets));
            const auto kb = _mm256_cvtepi32_pd (_mm_add_epi32 (_mm_set1_epi32 (k + 4), offsets));
            const auto xa = _mm256_add_pd (base, _mm256_mul_pd (direction, _mm256_add_pd (readPos, _mm256_mul_pd (ka, step))));
            const auto xb = _mm256_add_pd (base, _mm256_mul_pd (direction, _mm256_add_pd (readPos, _mm256_mul_pd (kb, step))));

            Positions8 p;
            if (! locate8 (xa, xb, lastFirst, p))
            {
                for (int j = 0; j < 8; ++j)
                    addOne (k + j);

                continue;
            }

            const auto w = fullWeight ? _mm256_set1_ps (1.0f) : _mm256_loadu_ps (g.window + k);
            const auto left = splines8 (src.left, p.first, p.inRow, p.t);
            const auto right = src.stereo ? splines8 (src.right, p.first, p.inRow, p.t) : left;
            auto* ringL = g.ringL + cell;
            auto* ringR = g.ringR + cell;
            _mm256_storeu_ps (ringL, _mm256_add_ps (_mm256_loadu_ps (ringL), _mm256_mul_ps (left, w)));
            _mm256_storeu_ps (ringR, _mm256_add_ps (_mm256_loadu_ps (ringR), _mm256_mul_ps (right, w)));
        }

        for (; k < g.kEnd; ++k)
            addOne (k);
    }
   #endif
}

void SliceVoice::stop() noexcept
{
    active = false;
    fading = false;
    sample = nullptr;
    clearRenderAhead();
}

void SliceVoice::renderAdding (float* left, float* right, int n) noexcept
{
    int i = 0;

    // A delayed start stays silent, and no envelope or fade moves meanwhile.
    if (delaySamples > 0)
    {
        i = std::min (delaySamples, n);
        delaySamples -= i;
    }

    while (i < n)
    {
        if (aheadPos >= aheadCount)
            renderAheadRun();

        const int m = std::min (aheadCount - aheadPos, n - i);
        const float* fromLeft = aheadLeft.data() + aheadPos;
        const float* fromRight = aheadRight.data() + aheadPos;

        if (! fading)
        {
            for (int k = 0; k < m; ++k)
            {
                left[i + k] += fromLeft[k];
                right[i + k] += fromRight[k];
            }

            aheadPos += m;
            i += m;

            if (aheadEnds && aheadPos >= aheadCount)
            {
                stop();
                return;
            }

            continue;
        }

        for (int k = 0; k < m; ++k)
        {
            // As renderNextSample: the level before this sample's decrement, in double, rounded once.
            left[i + k] += (float) ((double) fromLeft[k] * fadeLevel);
            right[i + k] += (float) ((double) fromRight[k] * fadeLevel);
            fadeLevel -= fadeStep;

            const bool runEnds = aheadEnds && aheadPos + k + 1 >= aheadCount;

            if (fadeLevel <= 0.0 || runEnds)
            {
                if (fadeLevel <= 0.0)
                    fadeLevel = 0.0;

                stop();
                return;
            }
        }

        aheadPos += m;
        i += m;
    }
}

void SliceVoice::renderAheadRun() noexcept
{
    aheadPos = 0;
    aheadCount = 0;
    aheadEnds = false;

    if (mode == 0)
        renderPlainRun();
    else
        renderGrainRun();
}

namespace
{
    /** The attack ramp's next level, and the release level at remaining output samples. */
    struct Envelope
    {
        double attackLevel, attackStep, releaseSamples;
        float gain;

        float next (double remaining) noexcept
        {
            if (attackLevel < 1.0)
                attackLevel = std::min (attackLevel + attackStep, 1.0);

            const auto level = remaining >= releaseSamples ? 1.0 : juce::jlimit (0.0, 1.0, remaining / releaseSamples);
            return (float) (attackLevel * level) * gain;
        }
    };
}

void SliceVoice::renderPlainRun() noexcept
{
    auto* data = sample.get();
    auto* source = data != nullptr ? data->source.get() : nullptr;

    if (source == nullptr)
    {
        // Without audio the voice ends at once, silently.
        aheadLeft[0] = aheadRight[0] = 0.0f;
        aheadCount = 1;
        aheadEnds = true;
        return;
    }

    const FourPointInterpolation::StereoSource src (*source);
    Envelope env { attackLevel, 1.0 / attackSamples, releaseSamples, gain };

    const auto start = (double) startSample;
    const auto end = (double) endSample;
    const auto step = reverse ? -increment : increment;
    // At this distance from the slice's far end the release ramp begins.
    const auto releaseDistance = increment * releaseSamples;
    auto pos = position;

    // First the positions and levels (a short dependency chain), then the
    // interpolations, which are independent of each other and overlap well.
    double readAt[renderAhead];
    float level[renderAhead];
    int n = 0;

    // Past the attack and short of the release (most of a slice), every level
    // of the run is the gain alone. One step of margin covers the rounding of
    // the accumulated position.
    const auto distanceNow = reverse ? pos - start : end - pos;

    if (env.attackLevel >= 1.0 && distanceNow - (renderAhead + 1) * increment >= releaseDistance)
    {
        for (; n < renderAhead; ++n)
        {
            readAt[n] = pos;
            pos += step;
        }

        readRun (src, wideReads, readAt, n, aheadLeft.data(), aheadRight.data());

        for (int k = 0; k < n; ++k)
        {
            aheadLeft[(size_t) k] *= gain;
            aheadRight[(size_t) k] *= gain;
        }

        aheadCount = n;
        position = pos;
        return;
    }

    for (; n < renderAhead; ++n)
    {
        if (reverse ? pos <= start : pos >= end)
        {
            aheadEnds = true;
            break;
        }

        const auto distance = reverse ? pos - start : end - pos;
        readAt[n] = pos;
        level[n] = env.next (distance >= releaseDistance ? releaseSamples : distance / increment);
        pos += step;
    }

    static_assert (renderAhead <= FourPointInterpolation::StereoSource::maxRun, "one read run per voice run");
    readRun (src, wideReads, readAt, n, aheadLeft.data(), aheadRight.data());

    for (int k = 0; k < n; ++k)
    {
        aheadLeft[(size_t) k] *= level[k];
        aheadRight[(size_t) k] *= level[k];
    }

    if (aheadEnds)
    {
        // The sample that finds the end is silent.
        aheadLeft[(size_t) n] = aheadRight[(size_t) n] = 0.0f;
        ++n;
    }

    aheadCount = n;
    position = pos;
    attackLevel = env.attackLevel;
}

void SliceVoice::renderGrainRun() noexcept
{
    auto* ringL = ringLeft.data();
    auto* ringR = ringRight.data();

    // Past the attack and short of the release and the end, the level is the gain alone.
    if (attackLevel >= 1.0 && outLength - outPos - renderAhead >= releaseSamples)
    {
        // In spans that no grain start and no ring wrap interrupt: the same
        // samples as one at a time, in tight loops.
        for (int n = 0; n < renderAhead;)
        {
            if (grainCountdown <= 0)
                startNextGrain();

            const int span = std::max (1, std::min ({ renderAhead - n, grainCountdown, ringSize - ringPos }));
            auto* outL = aheadLeft.data() + n;
            auto* outR = aheadRight.data() + n;
            auto* cellL = ringL + ringPos;
            auto* cellR = ringR + ringPos;

            for (int q = 0; q < span; ++q)
            {
                outL[q] = cellL[q] * gain;
                outR[q] = cellR[q] * gain;
                cellL[q] = 0.0f;
                cellR[q] = 0.0f;
            }

            n += span;
            ringPos += span;
            grainCountdown -= span;

            if (ringPos >= ringSize)
                ringPos = 0;
        }

        outPos += renderAhead;
        aheadCount = renderAhead;
        return;
    }

    Envelope env { attackLevel, 1.0 / attackSamples, releaseSamples, gain };
    int n = 0;

    for (; n < renderAhead; ++n)
    {
        if (grainCountdown <= 0)
            startNextGrain();

        const auto l = ringL[ringPos];
        const auto r = ringR[ringPos];
        ringL[ringPos] = 0.0f;
        ringR[ringPos] = 0.0f;

        if (++ringPos >= ringSize)
            ringPos = 0;

        --grainCountdown;

        const auto g = env.next (outLength - outPos);
        aheadLeft[(size_t) n] = l * g;
        aheadRight[(size_t) n] = r * g;

        // A grain voice lasts exactly ceil (outLength) samples, whether or not its grains ran out.
        outPos += 1.0;
        if (outPos >= outLength)
        {
            aheadEnds = true;
            ++n;
            break;
        }
    }

    aheadCount = n;
    attackLevel = env.attackLevel;
}

void SliceVoice::startNextGrain() noexcept
{
    auto* data = sample.get();
    auto* source = data != nullptr ? data->source.get() : nullptr;

    if (grainsPending && readPos < sliceLength && source != nullptr)
    {
        readGrain (*source);
        readPos += readPos < keepLength ? naturalHop : stretchHop;
        firstGrain = false;
    }
    else
    {
        // Nothing more to read: the rings only drain.
        grainsPending = false;
    }

    grainCountdown += grainSettings->hopSize;
}

void SliceVoice::readGrain (const SharedAudioSource& source) noexcept
{
    const auto& settings = *grainSettings;
    const auto grainLength = settings.grainSize;
    const auto hop = settings.hopSize;
    const auto* window = settings.grainWindow.data();

    const FourPointInterpolation::StereoSource src (source);
    auto* outL = ringLeft.data();
    auto* outR = ringRight.data();

    // The first grain's first half plays at full weight so the slice's own
    // attack is not faded in by the window.
    const auto fullWeightUpTo = firstGrain ? hop : -1;
    const auto base = reverse ? (double) (endSample - 1) : (double) startSample;
    const auto direction = reverse ? -1.0 : 1.0;

    // rel = readPos + k × grainStep never falls as k grows, so the readable
    // offsets (0 ≤ rel < sliceLength) form one range [kBegin, kEnd).
    const auto readable = [this] (int k) {
        const auto rel = readPos + k * grainStep;
        return rel >= 0.0 && rel < sliceLength;
    };

    int kBegin = 0;
    while (kBegin < grainLength && ! readable (kBegin))
        ++kBegin;

    int kEnd = kBegin;
    if (kBegin < grainLength)
    {
        kEnd = grainLength;
        if (grainStep > 0.0)
            kEnd = (int) juce::jlimit ((double) kBegin + 1, (double) grainLength, std::ceil ((sliceLength - readPos) / grainStep));

        while (kEnd > kBegin + 1 && ! readable (kEnd - 1))
            --kEnd;
        while (kEnd < grainLength && readable (kEnd))
            ++kEnd;
    }

    const GrainRead grain { src, base, direction, readPos, grainStep, kBegin, kEnd, fullWeightUpTo, window,
                            outL, outR, ringSize, ringPos };

   #if SIMD_LANES_HAS_AVX2
    if (wideReads)
    {
        addGrainAvx2 (grain);
        return;
    }
   #endif

    addGrain (grain);
}
