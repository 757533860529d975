/*
 * Drives the undoable pattern actions through the processor's undo manager and checks what they
 * leave in the scenes, the selection and the host parameters. A snapshot test changes the scene
 * itself first and then performs an action holding the values before and after, so the action's
 * own work shows only at undo and redo. Actions performed in one transaction are undone together
 * in reverse order and redone in forward order, and several tests depend on that. Scene snapshots
 * also select and mirror their pattern, while settings snapshots do not change the selection.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "engine/UndoActions.h"
#include "support/ProcessorAccess.h"

#include <map>

using namespace dalko::test;

namespace
{
    const juce::Array<int> fourSlices { 0, 22050, 44100, 66150 };

    struct UndoActionsOnALoop : public ::testing::Test
    {
        UndoActionsOnALoop()
        {
            installLoop (p, makeClickLoop(), fourSlices);
        }

        DalkoAudioProcessor p;
    };

    PlaybackValues playbackOf (const PatternScene& s) { return s.getPlaybackValues(); }

    void expectPlaybackEq (const PlaybackValues& a, const PlaybackValues& b)
    {
        EXPECT_FLOAT_EQ (a.pitch, b.pitch);
        EXPECT_FLOAT_EQ (a.attack, b.attack);
        EXPECT_FLOAT_EQ (a.release, b.release);
        EXPECT_FLOAT_EQ (a.chance, b.chance);
        EXPECT_EQ (a.reverse, b.reverse);
        EXPECT_EQ (a.pitchPreserve, b.pitchPreserve);
    }
}

TEST_F (UndoActionsOnALoop, SceneSnapshotFirstPerformChangesNothingThenUndoRedoRestoreExactly)
{
    const juce::Array<int> afterSlices { 0, 11025, 30000 };
    const juce::Array<int> afterSteps { 2, -1, 0, 1, 1 };

    // The edit is already in place when the action is handed over.
    auto& scene = p.scenes[3];
    // A copy, taken before the steps are overwritten below; the action needs the old list to have
    // something to restore.
    const auto beforeSteps = scene.steps;
    scene.sample->sliceStarts = afterSlices;
    scene.steps = afterSteps;
    const int versionBefore = p.slicingVersion.load();

    p.undoManager.beginNewTransaction();
    // The undo manager takes ownership of the action and calls its perform at once. That first
    // call must not select the pattern or raise slicingVersion, because the edit is already in the
    // scene.
    p.undoManager.perform (new SceneSnapshotAction (p, 3, fourSlices, beforeSteps, afterSlices, afterSteps));

    EXPECT_EQ (scene.sample->sliceStarts, afterSlices);
    EXPECT_EQ (scene.steps, afterSteps);
    EXPECT_EQ (p.activePattern.load(), 0) << "the first perform selects nothing";
    EXPECT_EQ (p.slicingVersion.load(), versionBefore);

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (scene.sample->sliceStarts, fourSlices);
    // The scores must stay as long as the starts: four entries after undo, three after redo.
    EXPECT_EQ (scene.sample->sliceScores.size(), fourSlices.size());
    EXPECT_EQ (scene.steps, beforeSteps);
    EXPECT_EQ (p.activePattern.load(), 3);
    EXPECT_EQ (p.lastMirroredPattern, 3);
    EXPECT_EQ (p.uiSliceCount.load(), fourSlices.size());
    EXPECT_GT (p.slicingVersion.load(), versionBefore);

    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (scene.sample->sliceStarts, afterSlices);
    EXPECT_EQ (scene.sample->sliceScores.size(), afterSlices.size());
    EXPECT_EQ (scene.steps, afterSteps);
    EXPECT_EQ (p.uiSliceCount.load(), afterSlices.size());
}

TEST_F (UndoActionsOnALoop, SettingsSnapshotsFirstPerformChangesNothingAndUndoTouchesNeitherSelectionNorParameters)
{
    const PlaybackValues playBefore = playbackOf (p.scenes[5]);
    // In order: pitch, attack, release, chance, reverse, pitchPreserve. Each differs from a plain
    // default such as pitch 0, so a field left out of the restore is likely to show.
    const PlaybackValues playAfter { 7.0f, 30.0f, 200.0f, 0.25f, true, false };
    p.scenes[5].setPlaybackValues (playAfter);

    const SlicingValues sliceBefore = p.scenes[6].getSlicingValues();
    const SlicingValues sliceAfter { 0.9f, true, 4, 3 };
    p.scenes[6].setSlicingValues (sliceAfter);

    p.undoManager.beginNewTransaction();
    p.undoManager.perform (new PlaybackSnapshotAction (p, 5, playBefore, playAfter));
    p.undoManager.perform (new SlicingSnapshotAction (p, 6, sliceBefore, sliceAfter));

    expectPlaybackEq (playbackOf (p.scenes[5]), playAfter);
    EXPECT_FLOAT_EQ (p.scenes[6].threshold.load(), 0.9f);

    // Both actions share one transaction, so this single call restores the playback values of
    // scene 5 and the slicing values of scene 6.
    ASSERT_TRUE (p.undoManager.undo());
    expectPlaybackEq (playbackOf (p.scenes[5]), playBefore);
    const auto s6 = p.scenes[6].getSlicingValues();
    EXPECT_FLOAT_EQ (s6.threshold, sliceBefore.threshold);
    EXPECT_EQ (s6.sliceMode, sliceBefore.sliceMode);
    EXPECT_EQ (s6.gridDiv, sliceBefore.gridDiv);
    EXPECT_EQ (s6.bars, sliceBefore.bars);
    EXPECT_EQ (p.scenes[6].sample->sliceStarts, fourSlices) << "no re-slice";

    EXPECT_EQ (p.activePattern.load(), 0);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), 0.0f) << "the parameters show the values only at the next mirror";
    EXPECT_FLOAT_EQ (plain (p, "threshold"), 0.4f);

    ASSERT_TRUE (p.undoManager.redo());
    expectPlaybackEq (playbackOf (p.scenes[5]), playAfter);
    EXPECT_EQ (p.scenes[6].getSlicingValues().gridDiv, 4);
    EXPECT_TRUE (p.scenes[6].sliceMode.load());
}

TEST_F (UndoActionsOnALoop, UndoingAStepsOnlySnapshotKeepsSlicesSelectsAndMirrors)
{
    // SHUFFLE on pattern 5 while pattern 1 is active in the host parameters.
    auto& scene = p.scenes[4];
    // Written straight into the scene, past the host parameters. The parameters can show 5 and
    // reverse only after undo has selected pattern index 4 and mirrored it.
    scene.pitch.store (5.0f);
    scene.reverse.store (true);
    const auto beforeSteps = scene.steps;
    const juce::Array<int> shuffled { 3, 1, 0, 2 };
    scene.steps = shuffled;

    p.undoManager.beginNewTransaction();
    // Empty slice lists mean that the snapshot holds no slices, not that the pattern had none, so
    // undo must leave the four slices in place.
    p.undoManager.perform (new SceneSnapshotAction (p, 4, {}, beforeSteps, {}, shuffled));
    ASSERT_TRUE (p.undoManager.undo());

    EXPECT_EQ (scene.steps, beforeSteps);
    EXPECT_EQ (scene.sample->sliceStarts, fourSlices);
    EXPECT_EQ (p.activePattern.load(), 4);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), 5.0f);
    EXPECT_GT (plain (p, "reverse"), 0.5f);

    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (scene.steps, shuffled);
}

TEST_F (UndoActionsOnALoop, EmptyBeforeStepsLeaveTheStepsAlone)
{
    auto& scene = p.scenes[2];
    const juce::Array<int> steps { 1, 1, 1 };
    scene.steps = steps;

    p.undoManager.perform (new SceneSnapshotAction (p, 2, {}, {}, {}, steps));
    // Undo still succeeds with nothing to restore: an empty list of steps is taken as not recorded
    // and does not clear the pattern.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (scene.steps, steps);
    EXPECT_EQ (scene.sample->sliceStarts, fourSlices);
}

TEST (UndoActions, SizeInUnitsCountsEveryHeldInt)
{
    DalkoAudioProcessor p;
    juce::Array<int> sixteen;
    for (int k = 0; k < 16; ++k)
        sixteen.add (k * 100);

    // The size is one unit for the action plus one for each held int: 4 * 16 + 1 = 65 here, and 2
    // + 2 + 1 = 5 for the steps-only snapshot.
    EXPECT_EQ (SceneSnapshotAction (p, 0, sixteen, sixteen, sixteen, sixteen).getSizeInUnits(), 65);
    EXPECT_EQ (SceneSnapshotAction (p, 0, {}, { 1, 2 }, {}, { 2, 1 }).getSizeInUnits(), 5);
    EXPECT_EQ (PlaybackSnapshotAction (p, 0, {}, {}).getSizeInUnits(), 1);
    EXPECT_EQ (SlicingSnapshotAction (p, 0, {}, {}).getSizeInUnits(), 1);
    EXPECT_EQ (PadJumpAction (p, 0).getSizeInUnits(), 1);
}

TEST_F (UndoActionsOnALoop, OutOfRangeIndicesActOnTheNearestPattern)
{
    // Indices are clamped to 0..11, so 14 acts on pattern 11 and -3 on pattern 0.
    const struct { int index; int expected; } cases[] = { { 14, 11 }, { -3, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        auto& scene = p.scenes[(size_t) c.expected];
        // Neither expected pattern is 5, so the selection checked after undo must have been made
        // by the actions.
        p.activePattern.store (5);

        const PlaybackValues before = playbackOf (scene);
        PlaybackValues after = before;
        after.pitch = 3.0f;
        scene.setPlaybackValues (after);

        SlicingValues slicingAfter = scene.getSlicingValues();
        // The changed bars go into the action only and are not stored in the scene, so the 4 read
        // after redo comes from the action.
        slicingAfter.bars = 4;
        const SlicingValues slicingBefore = scene.getSlicingValues();

        const juce::Array<int> steps { 0, 0 };
        const auto stepsBefore = scene.steps;
        scene.steps = steps;

        p.undoManager.beginNewTransaction();
        p.undoManager.perform (new PlaybackSnapshotAction (p, c.index, before, after));
        p.undoManager.perform (new SlicingSnapshotAction (p, c.index, slicingBefore, slicingAfter));
        p.undoManager.perform (new SceneSnapshotAction (p, c.index, {}, stepsBefore, {}, steps));

        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_FLOAT_EQ (scene.pitch.load(), before.pitch);
        EXPECT_EQ (scene.steps, stepsBefore);
        EXPECT_EQ (p.activePattern.load(), c.expected);

        ASSERT_TRUE (p.undoManager.redo());
        EXPECT_FLOAT_EQ (scene.pitch.load(), 3.0f);
        EXPECT_EQ (scene.bars.load(), 4);
        EXPECT_EQ (scene.steps, steps);

        p.undoManager.beginNewTransaction();
        p.undoManager.perform (new PadJumpAction (p, c.index));
        EXPECT_EQ (p.activePattern.load(), c.expected);
        // Moves the selection away so that the next call has to bring it back. A pad jump selects
        // its own pattern on undo as well as on redo; it does not return to the pattern that was
        // active before.
        p.activePattern.store (1);
        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_EQ (p.activePattern.load(), c.expected);
        p.activePattern.store (1);
        ASSERT_TRUE (p.undoManager.redo());
        EXPECT_EQ (p.activePattern.load(), c.expected);
        EXPECT_EQ (p.lastMirroredPattern, c.expected);
    }
}

TEST (UndoActions, SceneSnapshotOnAPatternWithoutDataDoesNothing)
{
    DalkoAudioProcessor p;
    p.scenes[7].steps = { 0, 1 };

    // Scene 7 has steps but no sample. Undo reports success, yet the steps stay { 0, 1 } instead
    // of becoming the recorded { 1, 0 }, and the selection stays on 0.
    p.undoManager.perform (new SceneSnapshotAction (p, 7, { 0, 10 }, { 1, 0 }, { 0 }, { 0, 1 }));
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.scenes[7].steps, juce::Array<int> ({ 0, 1 }));
    EXPECT_EQ (p.activePattern.load(), 0);
    EXPECT_EQ (p.lastMirroredPattern, 0);
}

TEST_F (UndoActionsOnALoop, AnOlderSnapshotAppliesToTheDataLoadedSince)
{
    const juce::Array<int> afterSlices { 0, 5000 };
    p.scenes[1].sample->sliceStarts = afterSlices;
    p.undoManager.perform (new SceneSnapshotAction (p, 1, fourSlices, {}, afterSlices, {}));

    // A new file arrives: every scene gets fresh data.
    installLoop (p, makeClickLoop (100000), { 0, 50000 });
    // Kept to show that undo writes into the newly loaded data. The action has to look the data up
    // by pattern index at that moment, since the object it was made for has been replaced.
    DalkoSampleData* fresh = p.scenes[1].sample.get();

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.scenes[1].sample.get(), fresh);
    EXPECT_EQ (fresh->sliceStarts, fourSlices);
    EXPECT_EQ (fresh->sliceScores.size(), fourSlices.size());
}

TEST_F (UndoActionsOnALoop, SnapshotsOfOneStepSelectThePatternTheStepWasMadeOn)
{
    // A step that opens with a pad jump ends on its pattern; one without
    // ends on the pattern of its first snapshot. Either way in both directions,
    // whatever order the other patterns' snapshots come in.
    const struct { const char* what; int jump; juce::Array<int> order; int landing; } cases[] = {
        { "opened by a pad jump",   4,  { 7, 2, 11 }, 4 },
        { "the first snapshot's",   -1, { 3, 8, 0 },  3 },
        { "one pattern on its own", -1, { 9 },        9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Drops the previous case's transaction, so undo and redo here can reach only this case's
        // actions.
        p.undoManager.clearUndoHistory();
        p.undoManager.beginNewTransaction();
        if (c.jump >= 0)
            p.undoManager.perform (new PadJumpAction (p, c.jump));

        std::map<int, juce::Array<int>> before, after;
        for (int i : c.order)
        {
            auto& scene = p.scenes[(size_t) i];
            before[i] = scene.steps;
            after[i] = { 3, 3, i % 4 };
            scene.steps = after[i];
            p.undoManager.perform (new SceneSnapshotAction (p, i, {}, before[i], {}, after[i]));
        }

        // Pattern 6 appears in none of the cases, so landing on the expected one cannot be left
        // over from before.
        p.activePattern.store (6);
        ASSERT_TRUE (p.undoManager.undo());
        EXPECT_EQ (p.activePattern.load(), c.landing);
        EXPECT_EQ (p.lastMirroredPattern, c.landing);
        for (int i : c.order)
            EXPECT_EQ (p.scenes[(size_t) i].steps, before[i]) << i;

        p.activePattern.store (6);
        // Redo is the harder direction for the order { 3, 8, 0 }. Undo runs 0, 8, 3 and ends on 3
        // by itself, but redo runs 3, 8, 0, so if each snapshot simply selected its pattern it
        // would end on 0 instead of 3.
        ASSERT_TRUE (p.undoManager.redo());
        EXPECT_EQ (p.activePattern.load(), c.landing);
        for (int i : c.order)
            EXPECT_EQ (p.scenes[(size_t) i].steps, after[i]) << i;
    }
}

TEST_F (UndoActionsOnALoop, SettingsSnapshotsOfTheActivePatternKeepTheParametersShowingIt)
{
    // PASTE on the active pattern: its slices' snapshot sits between the two
    // settings snapshots, so the mirror of its selection comes too early.
    p.activePattern.store (3);
    p.lastMirroredPattern = 3;
    p.mirrorActivePatternToApvts();
    auto& scene = p.scenes[3];
    const auto playBefore = scene.getPlaybackValues();
    const auto sliceBefore = scene.getSlicingValues();
    const auto stepsBefore = scene.steps;

    const PlaybackValues playAfter { 7.0f, 30.0f, 200.0f, 0.25f, true, false };
    const SlicingValues sliceAfter { 0.9f, true, 4, 3 };
    const juce::Array<int> stepsAfter { 1, 0 };
    scene.setPlaybackValues (playAfter);
    scene.setSlicingValues (sliceAfter);
    scene.steps = stepsAfter;

    // The order matters. Undo runs playback, scene, slicing, so the slicing values change after
    // the scene snapshot has mirrored; redo runs the other way and leaves the playback values
    // last. Each settings snapshot therefore has to refresh the parameters itself when its pattern
    // is the active one.
    p.undoManager.beginNewTransaction();
    p.undoManager.perform (new SlicingSnapshotAction (p, 3, sliceBefore, sliceAfter));
    p.undoManager.perform (new SceneSnapshotAction (p, 3, {}, stepsBefore, {}, stepsAfter));
    p.undoManager.perform (new PlaybackSnapshotAction (p, 3, playBefore, playAfter));
    // Brings the parameters to the new values first, so finding the old ones after undo proves
    // that undo updated them.
    p.mirrorActivePatternToApvts();

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (plain (p, "pitch"), playBefore.pitch);
    EXPECT_FLOAT_EQ (plain (p, "threshold"), sliceBefore.threshold);
    EXPECT_EQ ((int) plain (p, "gridDiv"), sliceBefore.gridDiv);

    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_FLOAT_EQ (plain (p, "pitch"), 7.0f);
    EXPECT_FLOAT_EQ (plain (p, "release"), 200.0f);
    EXPECT_FLOAT_EQ (plain (p, "threshold"), 0.9f);
    EXPECT_EQ ((int) plain (p, "bars"), 3);
}
