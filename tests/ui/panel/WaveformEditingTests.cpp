// The waveform view's marker callbacks as the panel installs them, on a real
// processor holding a loaded loop: snapping, the slice-list rules, the GLOBAL
// spread to unlocked patterns and its single undo step.
#include "FlowsTestSupport.h"

#include "support/ProcessorAccess.h"
#include "support/ProcessorFingerprint.h"

#include <algorithm>
#include <cmath>

using namespace dalko::test;

namespace
{
    /** A two-second, one-bar beat loop (loop tempo 120) loaded into a
        processor with its editor open and refreshed once. */
    struct PanelFlowWaveformEditing : ::testing::Test
    {
        PanelFlowWaveformEditing()
        {
            p.shuffleRng.seed (1);   // the fresh bank shuffles patterns 2 to 12 alike every run
            EXPECT_EQ (p.loadFile (writeBeatLoop (folder, "beat.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
            p.undoManager.clearUndoHistory();
            rig.tick();
            before = sliceStartsOf (p, 0);
        }

        int snap (int position)                        { return panel.waveform.snapPosition (position); }

        /** One marker edit as the view reports it, in its own mouse gesture. */
        void edit (const std::vector<int>& markers)
        {
            p.undoManager.beginNewTransaction();
            juce::Array<int> list;
            for (auto m : markers)
                list.add (m);
            panel.waveform.onSlicesEdited (list);
        }

        /** The loaded starts with the third marker moved by delta. */
        std::vector<int> movedThird (int delta) const
        {
            auto moved = before;
            moved[2] += delta;
            return moved;
        }

        std::vector<int> thumbStarts()
        {
            const juce::ScopedLock sl (p.thumbLock);
            return toVector (p.thumbSliceStarts);
        }

        TempFolder folder;
        EditorRig rig;
        DalkoAudioProcessor& p = rig.processor;
        DalkoEditorContent& panel = rig.panel();
        std::vector<int> before;
    };

    bool isCrossing (const juce::AudioBuffer<float>& audio, int i)
    {
        const float s0 = audio.getSample (0, i - 1), s1 = audio.getSample (0, i);
        return (s0 <= 0.0f && s1 > 0.0f) || (s0 >= 0.0f && s1 < 0.0f);
    }
}

TEST_F (PanelFlowWaveformEditing, GridSnappingUsesSnapDivAtTheLoopsOwnTempo)
{
    ASSERT_EQ (p.scenes[0].sample->bpm.load(), 120.0);
    panel.snapGridButton.setToggleState (true, juce::dontSendNotification);
    p.hostBpm = 87.0;   // not the host's: the loop's

    setPlain (p, "snapDiv", 0.0f);   // "1/4": 22050 samples
    EXPECT_EQ (snap (33075), 44100);
    EXPECT_EQ (snap (33074), 22050);
    EXPECT_EQ (snap (-500), 0) << "clamped into the loop first";
    EXPECT_EQ (snap (2000000000), 88199) << "the line past the end is the last sample";

    setPlain (p, "snapDiv", 4.0f);   // "1/8T": 7350 samples
    EXPECT_EQ (snap (11025), 14700);
    EXPECT_EQ (snap (3674), 0);

    // A two-bar reading of the same loop doubles its tempo and halves the step.
    p.scenes[0].sample->bpm = 240.0;
    setPlain (p, "snapDiv", 0.0f);
    EXPECT_EQ (snap (16538), 22050);
    EXPECT_EQ (snap (16537), 11025);
}

TEST_F (PanelFlowWaveformEditing, ZeroCrossingSnappingFindsTheLoopsOwnCrossings)
{
    panel.snapGridButton.setToggleState (false, juce::dontSendNotification);
    const auto& audio = p.scenes[0].sample->source->buffer;

    EXPECT_EQ (snap (10000), 10000) << "silence between the clicks holds no crossing";

    // Inside the click on the second beat the tone crosses every ~63 samples.
    for (int position : { 22100, 22200, 22300 })
    {
        const int snapped = snap (position);
        EXPECT_TRUE (isCrossing (audio, snapped)) << position << " -> " << snapped;
        EXPECT_LE (std::abs (snapped - position), 63) << position;
    }
}

TEST (PanelFlowWaveformEditingBare, WithoutALoopOrWithALoopTooShortNothingMoves)
{
    EditorRig rig;
    auto& view = rig.panel().waveform;
    const auto untouched = fingerprint (rig.processor);

    for (bool grid : { false, true })
    {
        rig.panel().snapGridButton.setToggleState (grid, juce::dontSendNotification);
        EXPECT_EQ (view.snapPosition (1234), 1234);
        EXPECT_EQ (view.snapPosition (-7), -7);
    }

    view.onSlicesEdited ({ 0, 100, 200 });
    EXPECT_EQ (fingerprint (rig.processor), untouched) << "no loop: the edit does nothing";

    // A loop of one sample snaps everything to its start.
    installLoop (rig.processor, makeClickLoop (1), { 0 });
    for (bool grid : { false, true })
    {
        rig.panel().snapGridButton.setToggleState (grid, juce::dontSendNotification);
        EXPECT_EQ (view.snapPosition (500), 0);
        EXPECT_EQ (view.snapPosition (-500), 0);
    }
}

TEST_F (PanelFlowWaveformEditing, MarkerListsFollowTheSliceListRules)
{
    ASSERT_EQ (before.size(), 4u);
    p.activePattern = 2;
    const int version = p.slicingVersion.load();
    const auto others = sliceStartsOf (p, 5);

    struct Case
    {
        const char* what;
        std::vector<int> markers;
        std::vector<int> starts;
        std::vector<int> steps;
    };

    const auto moved = movedThird (3000);
    const Case cases[] = {
        { "a moved marker keeps the shuffled order", moved, moved, { 3, 2, 1, 0 } },
        { "repeats go, the list is sorted and the count of slices drops", { 0, 1000, 1000, 500 }, { 0, 500, 1000 }, { 0, 1, 2 } },
        { "a marker added resets the order", { 0, 500, 1000, 3000 }, { 0, 500, 1000, 3000 }, { 0, 1, 2, 3 } },
        { "the loop start is always there", { 300, 700 }, { 0, 300, 700 }, { 0, 1, 2 } },
        { "markers outside the loop are dropped", { -3, 88200, 120000 }, { 0 }, { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Each edit starts from the pattern played backwards, a step per slice.
        auto& steps = p.scenes[2].steps;
        steps.clearQuick();
        for (int k = p.scenes[2].sample->sliceStarts.size(); --k >= 0;)
            steps.add (k);

        edit (c.markers);
        EXPECT_EQ (sliceStartsOf (p, 2), c.starts);
        EXPECT_EQ (stepsOf (p, 2), c.steps);
        EXPECT_EQ (p.scenes[2].sample->sliceScores.size(), (int) c.starts.size()) << "a score per slice";
        EXPECT_EQ (p.uiSliceCount.load(), (int) c.starts.size());
        EXPECT_EQ (thumbStarts(), c.starts) << "the overview's markers";
    }

    // The view already shows the markers: the overview is not announced again.
    EXPECT_EQ (p.slicingVersion.load(), version);
    EXPECT_EQ (sliceStartsOf (p, 5), others) << "PER PAD: no other pattern changes";
    EXPECT_EQ (sliceStartsOf (p, 0), before);
}

TEST_F (PanelFlowWaveformEditing, GlobalSpreadsToEveryUnlockedPatternWithALoopAsOneUndoStep)
{
    p.editScopeGlobal = true;
    p.padLocks[3] = true;   // patterns 4 and 7
    p.padLocks[6] = true;

    // Pattern 10 holds no loop; pattern 11 a shorter one of its own.
    p.scenes[9].sample = nullptr;
    {
        DalkoSampleData::Ptr shortLoop = new DalkoSampleData();
        shortLoop->source = makeClickLoop (30000, 44100.0, 3);
        shortLoop->sliceStarts = { 0, 10000, 20000 };
        shortLoop->sliceScores = { 1.0f, 1.0f, 1.0f };
        p.scenes[10].sample = shortLoop;
        p.scenes[10].steps = { 2, 1, 0 };
    }

    const auto slicesBefore = [this] { std::vector<std::vector<int>> s; for (int k = 0; k < 12; ++k) s.push_back (sliceStartsOf (p, k)); return s; }();
    const auto stepsBefore = allSteps (p);
    ASSERT_NE (stepsBefore[1], (std::vector<int> { 0, 1, 2, 3 })) << "patterns 2 to 12 start shuffled";

    const auto moved = movedThird (3000);
    edit (moved);

    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE ("pattern " + std::to_string (k + 1));

        if (k == 3 || k == 6)
        {
            EXPECT_EQ (sliceStartsOf (p, k), slicesBefore[(size_t) k]) << "locked";
            EXPECT_EQ (stepsOf (p, k), stepsBefore[(size_t) k]);
        }
        else if (k == 9)
        {
            EXPECT_EQ (p.scenes[9].sample, nullptr);
        }
        else if (k == 10)
        {
            // The edit's starts that lie inside its own loop; a new count of
            // slices resets its order.
            auto inside = moved;
            inside.erase (std::remove_if (inside.begin(), inside.end(), [] (int m) { return m >= 30000; }), inside.end());
            EXPECT_EQ (sliceStartsOf (p, k), inside);
            EXPECT_EQ (stepsOf (p, k), (std::vector<int> { 0, 1 }));
            EXPECT_EQ (p.scenes[10].sample->sliceScores.size(), 2);
        }
        else
        {
            EXPECT_EQ (sliceStartsOf (p, k), moved);
            EXPECT_EQ (stepsOf (p, k), stepsBefore[(size_t) k]) << "same count: the arrangement stays";
            EXPECT_EQ (p.scenes[(size_t) k].sample->sliceScores.size(), 4);
        }
    }

    EXPECT_EQ (p.uiSliceCount.load(), 4);

    // One undo gives every pattern back, and the edited one is active.
    p.activePattern = 5;
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FALSE (p.undoManager.canUndo()) << "the whole edit was one step";

    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (sliceStartsOf (p, k), slicesBefore[(size_t) k]) << "pattern " << k + 1;
        EXPECT_EQ (stepsOf (p, k), stepsBefore[(size_t) k]) << "pattern " << k + 1;
    }
    EXPECT_EQ (p.activePattern.load(), 0);

    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (sliceStartsOf (p, 1), moved);
    EXPECT_EQ (sliceStartsOf (p, 10).size(), 2u);
    EXPECT_EQ (sliceStartsOf (p, 3), slicesBefore[3]);
}

TEST_F (PanelFlowWaveformEditing, AddingAMarkerInGlobalScopeResetsEveryTouchedOrder)
{
    p.editScopeGlobal = true;
    const auto stepsBefore = allSteps (p);

    auto added = before;
    added.push_back (80000);
    edit (added);

    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (sliceStartsOf (p, k), added) << "pattern " << k + 1;
        EXPECT_EQ (stepsOf (p, k), (std::vector<int> { 0, 1, 2, 3, 4 })) << "pattern " << k + 1;
    }

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (allSteps (p), stepsBefore);
}

TEST_F (PanelFlowWaveformEditing, PerPadEditsALockedActivePatternAndNothingElse)
{
    p.editScopeGlobal = false;
    p.activePattern = 4;
    p.padLocks[4] = true;
    const auto stepsBefore = allSteps (p);

    const auto moved = movedThird (-4000);
    edit (moved);

    EXPECT_EQ (sliceStartsOf (p, 4), moved) << "the lock guards against spreads, not the pattern's own edit";
    for (int k = 0; k < 12; ++k)
    {
        if (k != 4)
        {
            EXPECT_EQ (sliceStartsOf (p, k), before) << "pattern " << k + 1;
        }
        EXPECT_EQ (stepsOf (p, k), stepsBefore[(size_t) k]) << "pattern " << k + 1;
    }

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (sliceStartsOf (p, 4), before);
    EXPECT_FALSE (p.undoManager.canUndo());
}
