#include "engine/SliceVoice.h"
#include "engine/DalkoSampler.h"
#include "engine/FourPointInterpolation.h"

void SliceVoice::stop() noexcept
{
    active = false;
    fading = false;
    sample = nullptr;
}

std::pair<float, float> SliceVoice::renderNextSample() noexcept
{
    // A delayed start stays silent, and no envelope or fade moves meanwhile.
    if (delaySamples > 0)
    {
        --delaySamples;
        return { 0.0f, 0.0f };
    }

    bool ended = false;
    auto out = mode == 0 ? renderPlain (ended) : renderGrain (ended);

    if (fading)
    {
        const auto f = (float) fadeLevel;
        out.first *= f;
        out.second *= f;
        fadeLevel -= fadeStep;

        if (fadeLevel <= 0.0)
        {
            fadeLevel = 0.0;
            ended = true;
        }
    }

    if (ended)
        stop();

    return out;
}

float SliceVoice::envelope (double remaining) noexcept
{
    if (attackLevel < 1.0)
        attackLevel = std::min (attackLevel + 1.0 / attackSamples, 1.0);

    const auto level = juce::jlimit (0.0, 1.0, remaining / releaseSamples);
    return (float) (attackLevel * level) * gain;
}

std::pair<float, float> SliceVoice::renderPlain (bool& ended) noexcept
{
    auto* data = sample.get();
    auto* source = data != nullptr ? data->source.get() : nullptr;

    if (source == nullptr || (reverse ? position <= startSample : position >= endSample))
    {
        ended = true;
        return { 0.0f, 0.0f };
    }

    float l, r;
    FourPointInterpolation::StereoSource (*source).read (position, l, r);

    const auto remaining = (reverse ? position - startSample : endSample - position) / increment;
    const auto g = envelope (remaining);

    position += reverse ? -increment : increment;
    return { l * g, r * g };
}

std::pair<float, float> SliceVoice::renderGrain (bool& ended) noexcept
{
    if (grainCountdown <= 0)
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

    const auto l = ringLeft[(size_t) ringPos];
    const auto r = ringRight[(size_t) ringPos];
    ringLeft[(size_t) ringPos] = 0.0f;
    ringRight[(size_t) ringPos] = 0.0f;

    if (++ringPos >= ringSize)
        ringPos = 0;

    --grainCountdown;

    const auto g = envelope (outLength - outPos);

    outPos += 1.0;
    ended = outPos >= outLength;

    return { l * g, r * g };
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
