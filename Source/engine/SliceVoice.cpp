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

    for (int k = 0; k < n; ++k)
    {
        float l, r;
        src.read (readAt[k], l, r);
        aheadLeft[(size_t) k] = l * level[k];
        aheadRight[(size_t) k] = r * level[k];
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

    for (int k = 0; k < grainLength; ++k)
    {
        const auto rel = readPos + k * grainStep;

        if (rel < 0.0 || rel >= sliceLength)
            continue;

        const auto weight = k <= fullWeightUpTo ? 1.0f : window[k];

        float l, r;
        src.read (base + direction * rel, l, r);

        auto cell = ringPos + k;
        if (cell >= ringSize)
            cell -= ringSize;

        outL[cell] += l * weight;
        outR[cell] += r * weight;
    }
}
