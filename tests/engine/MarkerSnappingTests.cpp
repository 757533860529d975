// Where an edited marker lands and what a marker list becomes: the pure
// arithmetic of marker editing, on small buffers whose answer is known.
#include <gtest/gtest.h>

#include "engine/MarkerSnapping.h"

#include <functional>
#include <limits>
#include <vector>

namespace
{
    /** A mono buffer whose sample i is value (i). */
    juce::AudioBuffer<float> bufferOf (int length, const std::function<float (int)>& value)
    {
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
            audio.setSample (0, i, value (i));
        return audio;
    }

    // GoogleTest prints vectors element by element, so a failure shows both lists.
    std::vector<int> toVector (const juce::Array<int>& a) { return { a.begin(), a.end() }; }
}

TEST (PanelFlowMarkerSnapping, ZeroCrossingsWithinFiveMillisecondsEitherWay)
{
    // The middle of the 10,000 samples, so the window never meets an end of the buffer. Being
    // constexpr, it can be used in the lambdas without a capture.
    constexpr int p = 5000;

    struct Case
    {
        const char* what;
        std::function<float (int)> signal;
        int expected;
    };

    // 5 ms at 44.1 kHz is 220.5 samples, cut down to 220, so a crossing 220 away counts and one
    // 221 away does not. A crossing is named by the first sample on its new side: a signal that
    // turns negative at p + 220 has its crossing there, not at p + 219. At equal distance the
    // earlier one wins.
    const Case cases[] = {
        { "a dip from p-10 to p+9: two crossings 10 away, the earlier wins",
          [] (int i) { return i >= p - 10 && i < p + 10 ? -0.5f : 0.5f; }, p - 10 },
        { "one crossing 220 samples after p is inside the window",
          [] (int i) { return i < p + 220 ? 0.5f : -0.5f; }, p + 220 },
        { "one 220 samples before p too",
          [] (int i) { return i < p - 220 ? -0.5f : 0.5f; }, p - 220 },
        { "221 samples away is outside: the marker stays",
          [] (int i) { return i < p + 221 ? 0.5f : -0.5f; }, p },
        { "the nearer of a far and a near crossing",
          [] (int i) { return i < p - 200 ? -0.5f : (i < p + 30 ? 0.5f : -0.5f); }, p + 30 },
        { "no sign change at all leaves the marker",
          [] (int) { return 0.25f; }, p },
        { "a silent stretch holds no crossing",
          [] (int) { return 0.0f; }, p },
        { "a rise from exactly 0 to a positive sum is one",
          [] (int i) { return i < p + 7 ? 0.0f : 0.3f; }, p + 7 },
        { "and a fall from exactly 0 to a negative sum",
          [] (int i) { return i < p - 3 ? 0.0f : -0.3f; }, p - 3 },
        { "falling back to 0 is none: the crossing is the sample after the change",
          [] (int i) { return i < p + 5 ? 0.4f : 0.0f; }, p },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto audio = bufferOf (10000, c.signal);
        EXPECT_EQ (dkNearestZeroCrossing (audio, 44100.0, p), c.expected);
    }
}

TEST (PanelFlowMarkerSnapping, CrossingsAreFoundOnTheSumOfTheChannels)
{
    // The left channel crosses at 1010, the right one cancels it: no crossing.
    juce::AudioBuffer<float> cancelled (2, 4000);
    for (int i = 0; i < 4000; ++i)
    {
        const float v = i < 1010 ? 0.5f : -0.5f;
        cancelled.setSample (0, i, v);
        cancelled.setSample (1, i, -v);
    }
    // The sum is 0 throughout, so the marker stays where it was.
    EXPECT_EQ (dkNearestZeroCrossing (cancelled, 44100.0, 1000), 1000);

    // Each channel alone would cross elsewhere; their sum crosses at 1040.
    juce::AudioBuffer<float> summed (2, 4000);
    // The sum is 0.5 up to 1019, 0.1 up to 1039 and -0.3 from 1040 on. The left channel alone
    // would give 1020.
    for (int i = 0; i < 4000; ++i)
    {
        summed.setSample (0, i, i < 1020 ? 0.2f : -0.2f);
        summed.setSample (1, i, i < 1040 ? 0.3f : -0.1f);
    }
    EXPECT_EQ (dkNearestZeroCrossing (summed, 44100.0, 1000), 1040);
}

TEST (PanelFlowMarkerSnapping, TheWindowFollowsTheRateAndStopsAtTheLoopsEnds)
{
    // The inner lambda copies the position, so it stays valid after stepAt returns.
    const auto stepAt = [] (int at) { return [at] (int i) { return i < at ? -0.5f : 0.5f; }; };

    // 5 ms at 8 kHz is 40 samples.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1040)), 8000.0, 1000), 1040);
    // One sample further than the case above, and the marker stays.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1041)), 8000.0, 1000), 1000);

    // Below 200 Hz the window is still one sample.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1001)), 100.0, 1000), 1001);
    // At 100 Hz 5 ms is half a sample, which would round down to an empty window. The minimum of
    // one reaches 1001 but not 1002.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1002)), 100.0, 1000), 1000);

    // Index 0 has no sample before it; the last index is searched.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1)), 44100.0, 0), 1);
    // The marker already sits on the crossing, at distance 0, on the last valid index.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1999)), 44100.0, 1999), 1999);

    // An absurd file rate searches the whole loop instead of overflowing.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1900)), 1.0e12, 10), 1900);
    // Comparisons with a rate that is not a number are all false, so it needs care before it
    // becomes a window size. The crossing is one sample away, within even the smallest window.
    EXPECT_EQ (dkNearestZeroCrossing (bufferOf (2000, stepAt (1900)), std::numeric_limits<double>::quiet_NaN(), 1899), 1900);
}

TEST (PanelFlowMarkerSnapping, GridLinesAtTheLoopsOwnTempo)
{
    // The position and the result are sample indices. The division is a choice number, not a note
    // length: here 0 is a quarter, 2 is 1/16, 4 is 1/8T and 5 is 1/16T.
    struct Case
    {
        const char* what;
        int position, length;
        double bpm;
        int division;
        double rate;
        int expected;
    };

    // A two-second loop at 44.1 kHz of one bar: 120 BPM, a quarter is 22050 samples.
    const Case cases[] = {
        { "1.5 quarters rounds up",                33075, 88200, 120.0, 0, 44100.0, 44100 },
        { "just below rounds down",                33074, 88200, 120.0, 0, 44100.0, 22050 },
        { "1/8T: a step of 7350, 1.5 steps up",    11025, 88200, 120.0, 4, 44100.0, 14700 },
        { "1/8T: half a step up",                   3675, 88200, 120.0, 4, 44100.0,  7350 },
        { "1/16: 5512.5, lines rounded",            8269, 88200, 120.0, 2, 44100.0, 11025 },
        { "1/16T: 3675",                            5512, 88200, 120.0, 5, 44100.0,  3675 },
        { "the last line lies past the end",       87000, 88200, 120.0, 0, 44100.0, 88199 },
        { "at 240 BPM a quarter is 11025", 12000, 88200, 240.0, 0, 44100.0, 11025 },
        { "a tempo below 1 counts as 1",             100, 88200, 0.0, 3, 44100.0, 0 },
        { "a step below one sample leaves it",      1234, 88200, 120.0, 5, 2.0, 1234 },
        { "a rate that is not a number leaves it",  1234, 88200, 120.0, 0, std::numeric_limits<double>::quiet_NaN(), 1234 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (dkNearestGridLine (c.position, c.length, c.bpm, c.division, c.rate), c.expected);
    }
}

TEST (PanelFlowMarkerSnapping, TheSnapDivisionIsTheTruncatedChoice)
{
    // The fraction is dropped, not rounded, so 3.99 gives 3, and the result is then held between 0
    // and 5. Not-a-number has to be caught before the cast, since converting it to int is
    // undefined in C++.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 3.0f, 3 }, { 3.99f, 3 }, { 5.0f, 5 }, { 9.0f, 5 },
                                            { -0.7f, 0 }, { -3.0f, 0 },
                                            { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (auto [raw, index] : cases)
        EXPECT_EQ (dkSnapDivisionIndex (raw), index) << raw;
}

TEST (PanelFlowMarkerSnapping, MarkerListsBecomeSortedUniqueStartsFromZero)
{
    struct Case
    {
        std::vector<int> markers;
        std::vector<int> starts;
    };

    // The loop is 4,000 samples long, so 3999 is the last start allowed. Markers outside are
    // dropped, not moved to the edge: -5, 4000 and 99999 leave only the 0 that is always there.
    // That 0 is added when missing and not doubled when present.
    const Case cases[] = {
        { { 0, 1000, 1000, 500 }, { 0, 500, 1000 } },
        { { 300, 700 },           { 0, 300, 700 } },
        { {},                     { 0 } },
        { { -5, 4000, 99999 },    { 0 } },
        { { 3999, -1, 3999, 0 },  { 0, 3999 } },
        { { 2000, 0, 1 },         { 0, 1, 2000 } },
    };

    for (const auto& c : cases)
    {
        juce::Array<int> markers;
        for (auto m : c.markers)
            markers.add (m);
        EXPECT_EQ (toVector (dkSliceStartsFromMarkers (markers, 4000)), c.starts)
            << ::testing::PrintToString (c.markers);
    }
}

TEST (PanelFlowMarkerSnapping, StepsSurviveAMoveAndResetWhenTheCountChanges)
{
    // Four steps in an order that differs from 0, 1, 2, 3, so a kept pattern and a reset one
    // cannot be confused.
    const juce::Array<int> shuffled { 2, 0, 3, 1 };

    EXPECT_EQ (toVector (dkStepsAfterReslice (shuffled, 4)), (std::vector<int> { 2, 0, 3, 1 }));
    // One slice more or one fewer: in both cases the whole pattern starts again in order, with
    // nothing kept from the old one.
    EXPECT_EQ (toVector (dkStepsAfterReslice (shuffled, 5)), (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (toVector (dkStepsAfterReslice (shuffled, 3)), (std::vector<int> { 0, 1, 2 }));

    // A pattern of rests and repeats keeps its shape while the count matches.
    EXPECT_EQ (toVector (dkStepsAfterReslice ({ -1, 1, 1, -1 }, 4)), (std::vector<int> { -1, 1, 1, -1 }));

    // No slices still leaves one step to play.
    EXPECT_EQ (toVector (dkStepsAfterReslice ({ 3 }, 0)), (std::vector<int> { 3 }));
    // No slices count as one. The single step 3 above matches that count and stays, even though it
    // names no slice; the empty pattern does not match and becomes a single 0.
    EXPECT_EQ (toVector (dkStepsAfterReslice ({}, 0)), (std::vector<int> { 0 }));
}
