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
    Envelope env { attackLevel, 1.0 / attackSamples, releaseSamples, gain };
    auto* ringL = ringLeft.data();
    auto* ringR = ringRight.data();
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

    constexpr auto maxRun = FourPointInterpolation::StereoSource::maxRun;
    int cells[maxRun];
    float weights[maxRun];
    double readAt[maxRun];
    float valuesL[maxRun], valuesR[maxRun];

    for (int k = 0; k < grainLength;)
    {
        // Gather a run of the grain's readable offsets, then interpolate it at once.
        int m = 0;

        for (; k < grainLength && m < maxRun; ++k)
        {
            const auto rel = readPos + k * grainStep;

            if (rel < 0.0 || rel >= sliceLength)
                continue;

            auto cell = ringPos + k;
            if (cell >= ringSize)
                cell -= ringSize;

            cells[m] = cell;
            weights[m] = k <= fullWeightUpTo ? 1.0f : window[k];
            readAt[m] = base + direction * rel;
            ++m;
        }

        src.readRun (readAt, m, valuesL, valuesR);

        for (int j = 0; j < m; ++j)
        {
            outL[cells[j]] += valuesL[j] * weights[j];
            outR[cells[j]] += valuesR[j] * weights[j];
        }
    }
}
