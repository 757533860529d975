#include <gtest/gtest.h>
#include "PluginProcessor.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace
{
    /** Sample data of one loop with slices at the given starts and scores. */
    DalkoSampleData::Ptr makeData (int length, std::vector<int> starts, std::vector<float> scores, int bars = 1)
    {
        DalkoSampleData::Ptr data = new DalkoSampleData();
        data->source = new SharedAudioSource();
        data->source->buffer.setSize (2, length);
        data->source->buffer.clear();
        data->source->sampleRate = 44100.0;
        data->sliceStarts.addArray (starts.data(), (int) starts.size());
        data->sliceScores.addArray (scores.data(), (int) scores.size());
        data->bars = bars;
        return data;
    }

    /** Sixteen slices evenly over one bar: step j starts on beat j / 4. */
    DalkoSampleData::Ptr sixteenthsOverOneBar (std::vector<float> scores)
    {
        std::vector<int> starts;
        for (int j = 0; j < 16; ++j)
            starts.push_back (j * 1000);

        return makeData (16000, starts, scores);
    }

    juce::Array<int> filled (int n, int value)
    {
        juce::Array<int> steps;
        steps.insertMultiple (0, value, n);
        return steps;
    }

    bool isPermutation (const juce::Array<int>& steps)
    {
        std::vector<bool> seen ((size_t) steps.size(), false);

        for (int s : steps)
        {
            if (s < 0 || s >= steps.size() || seen[(size_t) s])
                return false;

            seen[(size_t) s] = true;
        }

        return true;
    }

    std::set<int> slicesAt (const juce::Array<int>& steps, std::initializer_list<int> positions)
    {
        std::set<int> result;
        for (int p : positions)
            result.insert (steps[p]);
        return result;
    }
}

class MusicalShuffle : public ::testing::Test
{
protected:
    DalkoAudioProcessor processor;
};

TEST_F (MusicalShuffle, EveryResultIsAPermutationOnBothPaths)
{
    const std::vector<float> sixteenScores (16, 0.4f);
    const struct { const char* name; DalkoSampleData::Ptr data; int n; } cases[] = {
        { "musical", sixteenthsOverOneBar (sixteenScores), 16 },
        { "musical, fewer steps than scores", sixteenthsOverOneBar (sixteenScores), 9 },
        { "musical, more starts than steps, two bars", makeData (5000, { 0, 700, 1900, 4000 }, { 0.9f, 0.1f, 0.5f, 0.3f }, 2), 3 },
        { "musical, no starts", makeData (5000, {}, { 0.9f, 0.1f, 0.5f }), 3 },
        { "fallback, null data", nullptr, 13 },
        { "fallback, no source", [] { DalkoSampleData::Ptr d = new DalkoSampleData(); d->sliceScores.addArray (std::vector<float> (20, 0.5f).data(), 20); return d; }(), 20 },
        { "fallback, more steps than scores", sixteenthsOverOneBar (sixteenScores), 17 },
    };

    for (const auto& c : cases)
    {
        for (int round = 0; round < 50; ++round)
        {
            auto steps = filled (c.n, round % 2 == 0 ? -1 : 7); // earlier contents do not matter
            processor.musicalShuffleInto (steps, c.data);

            ASSERT_EQ (steps.size(), c.n) << c.name;
            ASSERT_TRUE (isPermutation (steps)) << c.name;
        }
    }
}

TEST_F (MusicalShuffle, OneStepBecomesZeroAndNoStepsStayEmpty)
{
    const DalkoSampleData::Ptr datas[] = { nullptr, sixteenthsOverOneBar (std::vector<float> (16, 0.5f)) };

    for (const auto& data : datas)
    {
        auto one = filled (1, -1);
        processor.musicalShuffleInto (one, data);
        EXPECT_EQ (one, juce::Array<int> { 0 });

        juce::Array<int> none;
        const auto before = processor.shuffleRng;
        processor.musicalShuffleInto (none, data);
        EXPECT_TRUE (none.isEmpty());
        EXPECT_TRUE (processor.shuffleRng == before); // nothing drawn
    }
}

// Position keys on one bar of sixteenths: step 0 is 1.5 + jitter (whole beat
// and loop edge), steps 4, 8 and 12 are 1 + jitter, the odd steps 0.5 +
// jitter, steps 2, 6, 10 and 14 only jitter; jitter is at most 0.35, so these
// groups never mix. Score layouts whose groups are further apart than the
// jitter give a fixed set of slices to each group of steps, whatever is drawn.
TEST_F (MusicalShuffle, StrongPositionsTakeTheHighestKeyedSlices)
{
    for (int round = 0; round < 300; ++round)
    {
        processor.shuffleRng.seed ((std::uint32_t) round);

        std::vector<float> dominant (16, 0.5f);
        dominant[11] = 1.0f;
        auto steps = filled (16, -1);
        processor.musicalShuffleInto (steps, sixteenthsOverOneBar (dominant));
        ASSERT_EQ (steps[0], 11) << "seed " << round;

        std::vector<float> topFour (16, 0.5f);
        for (int i : { 1, 6, 9, 15 })
            topFour[(size_t) i] = 1.0f;
        processor.musicalShuffleInto (steps, sixteenthsOverOneBar (topFour));
        ASSERT_EQ (slicesAt (steps, { 0, 4, 8, 12 }), (std::set<int> { 1, 6, 9, 15 })) << "seed " << round;

        std::vector<float> bottomFour (16, 0.5f);
        for (int i : { 0, 3, 4, 13 })
            bottomFour[(size_t) i] = 0.0f;
        processor.musicalShuffleInto (steps, sixteenthsOverOneBar (bottomFour));
        ASSERT_EQ (slicesAt (steps, { 2, 6, 10, 14 }), (std::set<int> { 0, 3, 4, 13 })) << "seed " << round;
    }
}

TEST_F (MusicalShuffle, SliceNearTheLoopEndGetsTheEdgeBonus)
{
    // Step 0 on beat 1 (strength 1, keys 1..1.35); step 1 at beat 3.95 (0.9,
    // plus 0.5 within 0.1 beat of the loop's end: keys 1.4..1.75). Slice 1 has
    // every higher key, so it must always land on step 1.
    const auto data = makeData (4000, { 1000, 3950 }, { 0.0f, 1.0f });

    for (int round = 0; round < 200; ++round)
    {
        processor.shuffleRng.seed ((std::uint32_t) round);
        auto steps = filled (2, -1);
        processor.musicalShuffleInto (steps, data);
        ASSERT_EQ (steps, (juce::Array<int> { 0, 1 })) << "seed " << round;
    }
}

TEST_F (MusicalShuffle, MusicalPathDrawsTwicePerStep)
{
    for (int n : { 1, 5, 16 })
    {
        auto expected = processor.shuffleRng;
        expected.discard (2 * (unsigned long long) n);

        auto steps = filled (n, 0);
        processor.musicalShuffleInto (steps, sixteenthsOverOneBar (std::vector<float> (16, 0.5f)));
        EXPECT_TRUE (processor.shuffleRng == expected) << n << " steps";
    }
}

TEST_F (MusicalShuffle, SameGeneratorStateGivesTheSameResult)
{
    const DalkoSampleData::Ptr datas[] = { sixteenthsOverOneBar (std::vector<float> (16, 0.5f)), nullptr };

    for (const auto& data : datas)
    {
        const auto state = processor.shuffleRng;

        auto first = filled (16, -1);
        processor.musicalShuffleInto (first, data);
        const auto afterFirst = processor.shuffleRng;

        processor.shuffleRng = state;
        auto again = filled (16, 3);
        processor.musicalShuffleInto (again, data);
        EXPECT_EQ (first, again);
        EXPECT_TRUE (processor.shuffleRng == afterFirst);

        // The sequence continues: later calls differ (equal 16-step results
        // in five tries would be a vanishing coincidence).
        int different = 0;
        for (int i = 0; i < 5; ++i)
        {
            auto next = filled (16, -1);
            processor.musicalShuffleInto (next, data);
            different += next != first ? 1 : 0;
        }
        EXPECT_GT (different, 0);
    }
}

TEST_F (MusicalShuffle, FallbackIsUniformOverAllPermutations)
{
    // 6000 shuffles of three steps: each of the six orders about 1000 times
    // (a biased swap range gives some orders 0 or about 1500).
    processor.shuffleRng.seed (12345u);
    std::map<std::vector<int>, int> counts;

    for (int i = 0; i < 6000; ++i)
    {
        auto steps = filled (3, -1);
        processor.musicalShuffleInto (steps, nullptr);
        ++counts[std::vector<int> (steps.begin(), steps.end())];
    }

    EXPECT_EQ (counts.size(), 6u);

    for (const auto& [order, count] : counts)
    {
        EXPECT_GT (count, 880);
        EXPECT_LT (count, 1120);
    }
}
