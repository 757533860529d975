#pragma once

#include "engine/PatternScene.h"
#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

/** Catmull-Rom four-point reads of a decoded loop, shared by the slice voices
    and the audition. Audio thread; no allocation.

    Indices are clamped to the whole file, not to a slice, so a read near a
    slice edge takes its neighbour's samples and slices join without a seam. */
namespace FourPointInterpolation
{
    /** The spline through y0..y3 at fraction t between y1 and y2. */
    inline float catmullRom (float y0, float y1, float y2, float y3, float t) noexcept
    {
        const float a = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
        const float b = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c = -0.5f * y0 + 0.5f * y2;
        return ((a * t + b) * t + c) * t + y1;
    }

    /** The read pointers of the (at most) two channels a voice plays. A mono
        file gives the same channel to both sides; channels past the second are
        never read. */
    struct StereoSource
    {
        const float* left = nullptr;
        const float* right = nullptr;
        int numSamples = 0;
        bool stereo = false;

        explicit StereoSource (const SharedAudioSource& source) noexcept
            : left (source.buffer.getReadPointer (0)),
              right (source.buffer.getNumChannels() > 1 ? source.buffer.getReadPointer (1) : left),
              numSamples (source.buffer.getNumSamples()),
              stereo (source.buffer.getNumChannels() > 1)
        {
        }

        /** The most positions one readRun call takes. */
        static constexpr int maxRun = 64;

        /** The (left, right) values at file position x. */
        void read (double x, float& outLeft, float& outRight) const noexcept
        {
            const Taps taps (x, numSamples);
            int i[4];
            taps.indices (numSamples, i);
            outLeft = catmullRom (left[i[0]], left[i[1]], left[i[2]], left[i[3]], taps.t);
            outRight = stereo ? catmullRom (right[i[0]], right[i[1]], right[i[2]], right[i[3]], taps.t) : outLeft;
        }

        /** The (left, right) values at each of count (at most maxRun) file
            positions; the same values as read() gives, four at a time where
            the processor allows. */
        void readRun (const double* x, int count, float* outLeft, float* outRight) const noexcept
        {
            jassert (count <= maxRun);
            int k = 0;

           #if defined (__SSE2__)
            const auto one = _mm_set1_pd (1.0);
            const auto minusOne = _mm_set1_epi32 (-1);
            const auto lastFirst = _mm_set1_epi32 (numSamples - 3); // y0 index must stay below this

            for (; k + 4 <= count; k += 4)
            {
                // The scalar Taps arithmetic, two positions per vector: floor, fraction, first index.
                const auto x01 = _mm_loadu_pd (x + k), x23 = _mm_loadu_pd (x + k + 2);
                auto f01 = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (x01));
                auto f23 = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (x23));
                f01 = _mm_sub_pd (f01, _mm_and_pd (_mm_cmplt_pd (x01, f01), one));
                f23 = _mm_sub_pd (f23, _mm_and_pd (_mm_cmplt_pd (x23, f23), one));

                const auto t = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (x01, f01)), _mm_cvtpd_ps (_mm_sub_pd (x23, f23)));
                const auto first = _mm_add_epi32 (_mm_unpacklo_epi64 (_mm_cvttpd_epi32 (f01), _mm_cvttpd_epi32 (f23)), minusOne);
                const auto inside = _mm_and_si128 (_mm_cmpgt_epi32 (first, minusOne), _mm_cmplt_epi32 (first, lastFirst));

                Taps taps[4];

                if (_mm_movemask_ps (_mm_castsi128_ps (inside)) == 0xf)
                {
                    alignas (16) int firsts[4];
                    _mm_store_si128 (reinterpret_cast<__m128i*> (firsts), first);

                    for (int j = 0; j < 4; ++j)
                        taps[j] = Taps::inside (firsts[j]);
                }
                else
                {
                    // Near the file's edges: clamped taps, position by position.
                    for (int j = 0; j < 4; ++j)
                        taps[j] = Taps (x[k + j], numSamples);
                }

                _mm_storeu_ps (outLeft + k, splines4 (left, taps, t));
                _mm_storeu_ps (outRight + k, stereo ? splines4 (right, taps, t) : _mm_loadu_ps (outLeft + k));
            }
           #endif

            for (; k < count; ++k)
                read (x[k], outLeft[k], outRight[k]);
        }

    private:
        /** Where the four samples around a position start, and the fraction. */
        struct Taps
        {
            int first; // index of y0, before clamping
            float t;
            bool contiguous; // all four samples lie inside the file

            Taps() noexcept = default;

            /** Taps known to lie inside the file; the fraction is carried elsewhere. */
            static Taps inside (int firstIndex) noexcept
            {
                Taps taps;
                taps.first = firstIndex;
                taps.t = 0.0f;
                taps.contiguous = true;
                return taps;
            }

            Taps (double x, int numSamples) noexcept
            {
                // floor without a library call: truncation, one down for negative fractions.
                auto i = static_cast<int> (x);
                if (x < static_cast<double> (i))
                    --i;

                t = static_cast<float> (x - static_cast<double> (i));
                first = i - 1;
                contiguous = first >= 0 && first + 3 < numSamples;
            }

            /** The four indices, clamped to the file. */
            void indices (int numSamples, int (&i)[4]) const noexcept
            {
                for (int j = 0; j < 4; ++j)
                    i[j] = contiguous ? first + j : juce::jlimit (0, numSamples - 1, first + j);
            }
        };

       #if defined (__SSE2__)
        /** catmullRom for four positions, lane by lane in the same operation
            order, so each lane equals the scalar result. */
        __m128 splines4 (const float* channel, const Taps (&taps)[4], __m128 t) const noexcept
        {
            __m128 y0 = tapsOf (channel, taps[0]), y1 = tapsOf (channel, taps[1]),
                   y2 = tapsOf (channel, taps[2]), y3 = tapsOf (channel, taps[3]);
            _MM_TRANSPOSE4_PS (y0, y1, y2, y3);

            const auto k05 = _mm_set1_ps (0.5f), kNeg05 = _mm_set1_ps (-0.5f), k15 = _mm_set1_ps (1.5f),
                       k25 = _mm_set1_ps (2.5f), k2 = _mm_set1_ps (2.0f);

            const auto a = _mm_add_ps (_mm_sub_ps (_mm_add_ps (_mm_mul_ps (kNeg05, y0), _mm_mul_ps (k15, y1)),
                                                   _mm_mul_ps (k15, y2)),
                                       _mm_mul_ps (k05, y3));
            const auto b = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, _mm_mul_ps (k25, y1)), _mm_mul_ps (k2, y2)),
                                       _mm_mul_ps (k05, y3));
            const auto c = _mm_add_ps (_mm_mul_ps (kNeg05, y0), _mm_mul_ps (k05, y2));

            auto v = _mm_add_ps (_mm_mul_ps (a, t), b);
            v = _mm_add_ps (_mm_mul_ps (v, t), c);
            return _mm_add_ps (_mm_mul_ps (v, t), y1);
        }

        /** The four samples a position reads, as one vector (y0, y1, y2, y3). */
        __m128 tapsOf (const float* channel, const Taps& taps) const noexcept
        {
            if (taps.contiguous)
                return _mm_loadu_ps (channel + taps.first);

            int i[4];
            taps.indices (numSamples, i);
            return _mm_setr_ps (channel[i[0]], channel[i[1]], channel[i[2]], channel[i[3]]);
        }
       #endif
    };
}
