#include "engine/SliceVoice.h"
#include "engine/DalkoSampler.h"
#include "engine/FourPointInterpolation.h"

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

        src.readRun (readAt, n, aheadLeft.data(), aheadRight.data());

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
    src.readRun (readAt, n, aheadLeft.data(), aheadRight.data());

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
        for (int n = 0; n < renderAhead; ++n)
        {
            if (grainCountdown <= 0)
                startNextGrain();

            aheadLeft[(size_t) n] = ringL[ringPos] * gain;
            aheadRight[(size_t) n] = ringR[ringPos] * gain;
            ringL[ringPos] = 0.0f;
            ringR[ringPos] = 0.0f;

            if (++ringPos >= ringSize)
                ringPos = 0;

            --grainCountdown;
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

    constexpr auto maxRun = FourPointInterpolation::StereoSource::maxRun;
    float weights[maxRun];
    double readAt[maxRun];
    float valuesL[maxRun], valuesR[maxRun];

    for (int k0 = kBegin; k0 < kEnd; k0 += maxRun)
    {
        const auto m = std::min (maxRun, kEnd - k0);

        for (int j = 0; j < m; ++j)
        {
            const auto k = k0 + j;
            readAt[j] = base + direction * (readPos + k * grainStep);
            weights[j] = k <= fullWeightUpTo ? 1.0f : window[k];
        }

        src.readRun (readAt, m, valuesL, valuesR);

        auto cell = ringPos + k0;
        if (cell >= ringSize)
            cell -= ringSize;

        // At most one wrap of the ring: add in (up to) two straight spans.
        for (int j = 0; j < m;)
        {
            const auto span = std::min (m - j, ringSize - cell);
            auto* ringL = outL + cell;
            auto* ringR = outR + cell;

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
