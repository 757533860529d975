#pragma once

#include "engine/PatternScene.h"
#include <cmath>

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

        /** The (left, right) values at file position x. */
        void read (double x, float& outLeft, float& outRight) const noexcept
        {
            // floor without a library call: truncation, one down for negative fractions.
            auto i = static_cast<int> (x);
            if (x < static_cast<double> (i))
                --i;
            const auto t = static_cast<float> (x - static_cast<double> (i));

            int i0 = i - 1, i1 = i, i2 = i + 1, i3 = i + 2;

            // Inside the file (nearly always) no index needs clamping.
            if (i0 < 0 || i3 >= numSamples)
            {
                const auto last = numSamples - 1;
                i0 = juce::jlimit (0, last, i0);
                i1 = juce::jlimit (0, last, i1);
                i2 = juce::jlimit (0, last, i2);
                i3 = juce::jlimit (0, last, i3);
            }

            if (! stereo)
            {
                outLeft = outRight = catmullRom (left[i0], left[i1], left[i2], left[i3], t);
                return;
            }

           #if defined (__GNUC__)
            // Both channels in one vector: the same operations lane by lane, so the
            // same results as two scalar evaluations in half the instructions.
            using Pair = float __attribute__ ((vector_size (8)));
            const Pair y0 { left[i0], right[i0] }, y1 { left[i1], right[i1] },
                       y2 { left[i2], right[i2] }, y3 { left[i3], right[i3] };
            const Pair a = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
            const Pair b = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
            const Pair c = -0.5f * y0 + 0.5f * y2;
            const Pair v = ((a * t + b) * t + c) * t + y1;
            outLeft = v[0];
            outRight = v[1];
           #else
            outLeft = catmullRom (left[i0], left[i1], left[i2], left[i3], t);
            outRight = catmullRom (right[i0], right[i1], right[i2], right[i3], t);
           #endif
        }
    };
}
