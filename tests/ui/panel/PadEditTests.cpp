// Pad clicks and locks, SHUFFLE and RANDOMIZE on the real editor: what they
// change, when they refuse, their flashes and their undo.
#include "PadPanelHarness.h"

#include "ui/DalkoPalette.h"


using namespace dalko::test;

namespace
{
    // Clicks the pads, locks, SHUFFLE and RANDOMIZE through the harness and reads the results from
    // the processor's scenes, locks and undo history. A click changes the processor at once, but
    // the mirrored pattern follows a pad click only at the next tick. A refused edit must leave
    // steps, random generator and history alone and still flash; an accepted one must change a
    // single pattern's steps, and its undo or redo also makes that pattern active again.
    bool isPermutation (juce::Array<int> s)
    {
        // Sorts the by-value copy, so the caller's order survives. For example { 2, 0, 1 } becomes
        // 0, 1, 2 and passes, while { 0, 2, 2 } fails at k = 1; an empty array passes.
        std::sort (s.begin(), s.end());
        for (int k = 0; k < s.size(); ++k)
            if (s[k] != k)
                return false;
        return true;
    }
}

TEST (PanelPads, AClickSelectsThePatternAndFlashesInThePadsColour)
{
    PadPanelHarness h;

    // Pattern 0 is active from the start, so it comes last, when selecting it is a real change.
    for (int i : { 4, 7, 0 })
    {
        SCOPED_TRACE (i);
        h.click (h.panel->padButtons[(size_t) i]);
        EXPECT_EQ (h.processor.activePattern.load(), i);
        EXPECT_FLOAT_EQ (WidgetTestProbe::flashLevel (h.panel->padFlashOverlay), 1.0f);

        // Even pads flash in spark, odd ones in steel; the pad does not toggle itself.
        const auto image = render (h.panel->padFlashOverlay);
        // Pads 4 and 0 expect spark and pad 7 expects steel, each at 0.22 alpha and within a
        // tolerance of 3.
        EXPECT_TRUE (pixelNear (image, 2, 2, (i % 2 == 0 ? dalkoSpark : dalkoSteel).withAlpha (0.22f), 3));
        EXPECT_FALSE (h.panel->padButtons[(size_t) i].getToggleState());

        // The host parameters follow at the processor's next tick, not at once.
        EXPECT_NE (h.processor.lastMirroredPattern, i);
        h.tickProcessor();
        EXPECT_EQ (h.processor.lastMirroredPattern, i);
    }

    // A pad click is no edit.
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST (PanelPads, LocksFollowTheirButtons)
{
    PadPanelHarness h;

    h.click (h.panel->lockButtons[3]);
    h.click (h.panel->lockButtons[11]);
    // Reads all twelve locks, so a click that also reached another pad's lock would fail.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (h.processor.padLocks[(size_t) i].load(), i == 3 || i == 11) << i;

    // A click on a lock does not select its pad.
    EXPECT_EQ (h.processor.activePattern.load(), 0);

    h.click (h.panel->lockButtons[3]);
    EXPECT_FALSE (h.processor.padLocks[3].load());
    EXPECT_FALSE (h.processor.undoManager.canUndo());
}

TEST (PanelPads, ShuffleAndRandomizeRefuseYetFlash)
{
    struct Case { const char* what; bool load; bool lock; bool noSlices; };
    const Case cases[] = {
        { "before any loop",        false, false, false },
        { "on a locked active pad", true,  true,  false },
        { "on a pad without slices", true, false, true },
    };

    for (const auto& c : cases)
    {
        for (bool randomize : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (randomize ? ", RANDOMIZE" : ", SHUFFLE"));
            // A new harness for each of the six runs, so the flash starts at 0 and no history is
            // carried over from the run before.
            PadPanelHarness h;
            if (c.load)
            {
                ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
            }

            // Both buttons work on the active pattern, so pad 2 is selected before its lock or
            // slices are touched.
            h.click (h.panel->padButtons[2]);
            if (c.lock)
                h.click (h.panel->lockButtons[2]);
            if (c.noSlices)
            {
                h.processor.suspendProcessing (true);
                // Starts and scores are emptied together because they belong in pairs, one score
                // for each slice.
                h.scene (2).sample->sliceStarts.clearQuick();
                h.scene (2).sample->sliceScores.clearQuick();
                h.processor.suspendProcessing (false);
            }

            const auto stepsBefore = h.scene (2).steps;
            // A copy of the whole generator: comparing it later reveals even a single draw, which
            // unchanged steps alone would not.
            const auto rngBefore = h.processor.shuffleRng;

            auto& button = randomize ? h.panel->randomizeButton : h.panel->shuffleButton;
            EXPECT_FLOAT_EQ (WidgetTestProbe::flashLevel (button), 0.0f);
            h.click (button);

            EXPECT_FLOAT_EQ (WidgetTestProbe::flashLevel (button), 1.0f);
            // The running timer shows that the flash will fade, not just that its level was set.
            EXPECT_TRUE (WidgetTestProbe::timerRunning (button));
            EXPECT_EQ (h.scene (2).steps, stepsBefore);
            EXPECT_TRUE (h.processor.shuffleRng == rngBefore);   // nothing drawn
            EXPECT_FALSE (h.processor.undoManager.canUndo());
        }
    }
}

TEST (PanelPads, ShuffleRearrangesTheActivePatternAndUndoRedoIt)
{
    PadPanelHarness h;
    ASSERT_EQ (h.loadLoop (8), DalkoAudioProcessor::LoadResult::loaded);
    h.click (h.panel->padButtons[5]);
    auto& s = h.scene (5);
    // s refers to the live scene, so the values to compare with later have to be copied before the
    // click.
    const auto before = s.steps;
    const auto slices = s.sample->sliceStarts;
    const auto settings = sceneSettings (s);

    // Seeded right before the click, so the shuffle's draws do not depend on how far loading has
    // already moved the generator.
    h.processor.shuffleRng.seed (11u);
    h.click (h.panel->shuffleButton);
    const auto shuffled = s.steps;
    EXPECT_FLOAT_EQ (WidgetTestProbe::flashLevel (h.panel->shuffleButton), 1.0f);
    // Each of the eight slices must still occur exactly once; a lost or doubled step would fail
    // here.
    EXPECT_TRUE (isPermutation (shuffled));
    EXPECT_NE (shuffled, before);
    EXPECT_EQ (s.sample->sliceStarts, slices);
    EXPECT_EQ (sceneSettings (s), settings);
    EXPECT_EQ (currentTransaction (h.processor.undoManager).size(), 1);

    // Undo from another pattern: the order comes back and pattern 6 is shown.
    h.click (h.panel->padButtons[0]);
    // Moves the mirrored pattern to 0. The undo below has to bring it back to 5 by itself, as no
    // tick follows.
    h.tickProcessor();
    h.click (h.panel->undoButton);
    EXPECT_EQ (s.steps, before);
    EXPECT_EQ (h.processor.activePattern.load(), 5);
    EXPECT_EQ (h.processor.lastMirroredPattern, 5);

    // Selecting a pad is no edit, so it leaves the redo step in place.
    h.click (h.panel->padButtons[1]);
    h.click (h.panel->redoButton);
    EXPECT_EQ (s.steps, shuffled);
    EXPECT_EQ (h.processor.activePattern.load(), 5);

    // Two shuffles are two undo steps.
    h.click (h.panel->shuffleButton);
    const auto second = s.steps;
    h.click (h.panel->undoButton);
    // Landing on the first shuffle, not on the loaded order, shows that the two clicks were not
    // merged.
    EXPECT_EQ (s.steps, shuffled);
    h.click (h.panel->redoButton);
    EXPECT_EQ (s.steps, second);
}

TEST (PanelPads, RandomizeDrawsTheActivePatternsStepsAndUndoRedoThem)
{
    // The draws themselves are the engine's (PatternEditsTests); here the
    // button reaches the operation, and its undo step lands on the pattern.
    PadPanelHarness h;
    ASSERT_EQ (h.loadLoop (16, 88200), DalkoAudioProcessor::LoadResult::loaded);
    h.click (h.panel->padButtons[3]);
    auto& s = h.scene (3);
    const auto before = s.steps;
    const auto slices = s.sample->sliceStarts;
    const auto settings = sceneSettings (s);
    const auto patternOf = [&h] (int i) { return h.scene (i).steps; };
    // Copies of all twelve patterns, so that index and pattern number agree; entry 3 is skipped
    // when comparing.
    std::vector<juce::Array<int>> others;
    for (int i = 0; i < 12; ++i)
        others.push_back (patternOf (i));

    h.processor.shuffleRng.seed (7u);
    // A twin with the same seed predicts the result. An extra draw by the button before the steps
    // are drawn would put the two out of step.
    std::mt19937 same (7u);
    h.click (h.panel->randomizeButton);
    const auto drawn = s.steps;
    EXPECT_EQ (drawn, PatternEdits::randomSteps (16, same));
    EXPECT_FLOAT_EQ (WidgetTestProbe::flashLevel (h.panel->randomizeButton), 1.0f);
    EXPECT_EQ (s.sample->sliceStarts, slices);
    EXPECT_EQ (sceneSettings (s), settings);
    for (int i = 0; i < 12; ++i)
        if (i != 3)
            EXPECT_EQ (patternOf (i), others[(size_t) i]) << "pattern " << i + 1;

    // Leaves pattern 3 first, so that finding it active again is the work of the undo.
    h.click (h.panel->padButtons[0]);
    h.click (h.panel->undoButton);
    EXPECT_EQ (s.steps, before);
    EXPECT_EQ (h.processor.activePattern.load(), 3);
    h.click (h.panel->redoButton);
    EXPECT_EQ (s.steps, drawn);
}
