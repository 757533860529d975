#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Message thread only: shuffleRng is not shared with the audio thread, and the
// callers hold processing suspended while the steps are rewritten.

namespace
{
    using KeyedIndex = std::pair<float, int>;

    /** A jitter in [0, 0.35] from one 32-bit output, all in single precision.
        Scaled by hand rather than through std::uniform_real_distribution,
        whose canonical value differs between standard libraries at the top
        end of the range (some clamp below 1, some give exactly 1). */
    float drawJitter (std::mt19937& rng)
    {
        const auto u = static_cast<float> (rng());
        return 0.35f * (u * 0x1p-32f) + 0.0f;
    }

    void sortByKeyDescending (std::vector<KeyedIndex>& pairs)
    {
        std::sort (pairs.begin(), pairs.end(),
                   [] (const KeyedIndex& a, const KeyedIndex& b) { return a.first > b.first; });
    }
}

void DalkoAudioProcessor::musicalShuffleInto (juce::Array<int>& steps, const DalkoSampleData::Ptr& data)
{
    const int n = steps.size();
    const bool musical = n >= 1 && data != nullptr && data->source != nullptr
                      && data->sliceScores.size() >= n;

    if (musical)
    {
        // Strong rhythmic positions (whole beats, the loop's edges) take the
        // slices with the most low end; jitter on both sides varies the match.
        const double length = std::max ((double) data->source->buffer.getNumSamples(), 1.0);
        const double beatsPerLoop = (double) std::max (data->bars.load (std::memory_order_relaxed), 1) * 4.0;
        const auto& starts = data->sliceStarts;
        const int numStarts = starts.size();

        std::vector<KeyedIndex> positions, slices;
        positions.reserve ((size_t) n);
        slices.reserve ((size_t) n);

        for (int j = 0; j < n; ++j)
        {
            const double x = numStarts > 0 ? (double) starts[std::min (j, numStarts - 1)] : 0.0;
            const double beat = x / length * beatsPerLoop;
            const double fraction = beat - std::floor (beat);
            const auto d = (float) std::min (1.0 - fraction, fraction);
            float strength = 1.0f - (d + d);

            const double m = std::fmod (beat, beatsPerLoop);

            if (std::min (beatsPerLoop - m, m) < 0.1)
                strength = strength + 0.5f;

            const float positionKey = drawJitter (shuffleRng) + strength;
            positions.emplace_back (positionKey, j);

            const float sliceKey = drawJitter (shuffleRng) + data->sliceScores[j];
            slices.emplace_back (sliceKey, j);
        }

        sortByKeyDescending (positions);
        sortByKeyDescending (slices);

        for (int k = 0; k < n; ++k)
            steps.set (positions[(size_t) k].second, slices[(size_t) k].second);

        return;
    }

    if (n <= 0)
        return;

    for (int i = 0; i < n; ++i)
        steps.set (i, i);

    if (n == 1)
        return;

    for (int i = n - 1; i >= 1; --i)
    {
        std::uniform_int_distribution<int> pick (0, i);
        steps.swap (i, pick (shuffleRng));
    }
}
