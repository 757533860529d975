/*
 * Checks how a parameter change reaches the patterns of a DalkoAudioProcessor, how it is recorded
 * for undo, and which part of the work waits for the next tick. A change first writes the plain
 * values and raises atomic request flags such as resliceActivePending or bpmDirty; slicing, tempo
 * and their undo actions follow when a tick consumes those flags. Tests therefore look at the
 * flags before the tick and at slices, versions and action counts after it. Ticks come either one
 * at a time through Access::tick or from a running message loop, which the gesture tests at the
 * end use. The calling thread matters throughout, because a pad jump is recorded for changes on
 * the message thread only.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "engine/UndoActions.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/ProcessorAccess.h"

#include <thread>

using namespace dalko::test;
using Access = DalkoProcessorTestAccess;

namespace
{
    // Four equal steps of the 88200-sample loop: 88200 / 4 = 22050, so a slice starts on each beat
    // of one bar at 120 bpm. Tests compare with this array to prove that slices were left alone or
    // restored.
    const juce::Array<int> fourSlices { 0, 22050, 44100, 66150 };

    // GoogleTest builds a new fixture for each test, so flags, undo history and pattern values
    // never carry over from one test to the next.
    struct ParameterListener : public ::testing::Test
    {
        ParameterListener()
        {
            installLoop (p, makeClickLoop(), fourSlices);
        }

        /** Runs f on a thread other than the message thread, as host automation may. */
        template <typename Fn>
        static void onHostThread (Fn&& f)
        {
            // Joining before returning means that the writes made by f are visible to the
            // assertions that follow, and that locals captured by reference outlive the thread.
            std::thread t (std::forward<Fn> (f));
            t.join();
        }

        // Counts only the transaction still open, so a test that needs an exact number begins a
        // new transaction first or relies on a fresh history.
        int actionsInTransaction() const { return p.undoManager.getNumActionsInCurrentTransaction(); }

        // Counts by dynamic_cast, so the different kinds of action in one transaction can be told
        // apart where the plain total would hide a wrong mix.
        template <typename Action>
        int actionsInTransactionOf() const
        {
            juce::Array<const juce::UndoableAction*> actions;
            p.undoManager.getActionsInCurrentTransaction (actions);
            int n = 0;
            for (auto* action : actions)
                n += dynamic_cast<const Action*> (action) != nullptr ? 1 : 0;
            return n;
        }

        DalkoAudioProcessor p;
    };

    /** Moves a parameter as a control of the editor does. */
    void editorMove (DalkoAudioProcessor& p, const juce::String& id, float plainValue)
    {
        // The value must lie between the begin and end calls to count as one gesture, and
        // setValueNotifyingHost takes a normalised 0..1 value, hence the conversion from the plain
        // one.
        auto* parameter = p.apvts.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

TEST_F (ParameterListener, PerPadThresholdReslicesOnlyTheActivePatternInTransientMode)
{
    // Both fields are set together: if lastMirroredPattern differed from activePattern, the tick
    // would see a pattern switch and mirror the pattern's settings into the parameters in the
    // middle of the test.
    p.activePattern.store (2);
    p.lastMirroredPattern = 2;
    const auto otherSlices = p.scenes[3].sample->sliceStarts;

    p.undoManager.beginNewTransaction();
    onHostThread ([this] { setPlain (p, "threshold", 0.9f); });

    EXPECT_FLOAT_EQ (p.scenes[2].threshold.load(), 0.9f);
    EXPECT_FLOAT_EQ (p.scenes[3].threshold.load(), 0.4f);
    EXPECT_TRUE (p.resliceActivePending.load());
    EXPECT_FALSE (p.resliceOthersPending.load());

    // The expected result of the re-slice, computed on a copy.
    DalkoSampleData expected;
    // Shares the audio source but has its own slice list, so slicing it leaves the pattern
    // untouched. This has to come after the threshold change, since applySlicingFor reads the new
    // 0.9 from the scene, and before the tick that should arrive at the same slices.
    expected.source = p.scenes[2].sample->source;
    DalkoAudioProcessor::applySlicingFor (p.scenes[2], expected);
    const int version = p.slicingVersion.load();

    Access::tick (p);
    EXPECT_EQ (p.scenes[2].sample->sliceStarts, expected.sliceStarts);
    EXPECT_EQ (p.scenes[3].sample->sliceStarts, otherSlices);
    EXPECT_EQ (p.uiSliceCount.load(), expected.sliceStarts.size());
    EXPECT_EQ (p.slicingVersion.load(), version + 1);
    EXPECT_EQ (actionsInTransaction(), 1) << "one SceneSnapshotAction, no pad jump from a host thread";

    // Steps are renewed only when the slice count changed.
    if (expected.sliceStarts.size() == fourSlices.size())
        EXPECT_EQ (p.scenes[2].steps, juce::Array<int> ({ 0, 1, 2, 3 }));
    else
        EXPECT_EQ (p.scenes[2].steps.size(), expected.sliceStarts.size());

    // The snapshot taken by the tick holds the slices from before the re-slice, so a single undo
    // brings the four installed ones back.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.scenes[2].sample->sliceStarts, fourSlices);

    // The same move in GRID mode stores the threshold but slices nothing.
    p.scenes[2].sliceMode.store (true);
    // A GRID pattern takes its slices from the grid division, so the threshold is only kept for a
    // later return to transient mode and no request may be raised.
    onHostThread ([this] { setPlain (p, "threshold", 0.2f); });
    EXPECT_FLOAT_EQ (p.scenes[2].threshold.load(), 0.2f);
    EXPECT_FALSE (p.resliceActivePending.load());
}

TEST_F (ParameterListener, GlobalSpreadSkipsLockedPatternsAndRecordsTheFirstBeforeValues)
{
    p.editScopeGlobal.store (true);
    const auto locked = [] (int i) { return i == 3 || i == 6 || i == 9; };
    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        p.padLocks[(size_t) i].store (locked (i));

    // Pattern i holds pitch i - 6; pattern 1 is active and matches the parameter.
    const auto original = [] (int i) { return i == 0 ? 0.0f : (float) i - 6.0f; };
    // Distinct values let a wrong before-value or a mixed-up pattern index show up. Comments count
    // patterns from 1 and the code from 0, so pattern 11 is index 10 and holds 10 - 6 = 4.
    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        p.scenes[(size_t) i].pitch.store (original (i));

    // Index 0 is left out because the spread records the other patterns only; an undo does not
    // give the active one its old pitch back here.
    const auto expectOriginalsExceptActive = [&]
    {
        for (int i = 1; i < DalkoAudioProcessor::numScenes; ++i)
            EXPECT_FLOAT_EQ (p.scenes[(size_t) i].pitch.load(), original (i)) << i;
    };

    // One change to 4: pattern 11 already holds 4 and gets no undo step.
    p.undoManager.beginNewTransaction();
    onHostThread ([this] { setPlain (p, "pitch", 4.0f); });
    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
        EXPECT_FLOAT_EQ (p.scenes[(size_t) i].pitch.load(), locked (i) ? original (i) : 4.0f) << i;
    EXPECT_FALSE (p.resliceOthersPending.load());

    Access::tick (p);
    // Twelve patterns less the active one, three locked ones and index 10, which already held 4,
    // leave 7 actions.
    EXPECT_EQ (actionsInTransaction(), 7);
    ASSERT_TRUE (p.undoManager.undo());
    expectOriginalsExceptActive();
    EXPECT_EQ (p.activePattern.load(), 0);

    // Two changes before one tick: the before-values are those of the first.
    p.undoManager.beginNewTransaction();
    // Index 11 starts at 5, so the first change leaves it alone and the second one records it.
    // Index 4 starts at -2 and ends there again, but the detour over 5 has already recorded it.
    // All eight unlocked others therefore get an action.
    onHostThread ([this] { setPlain (p, "pitch", 5.0f); setPlain (p, "pitch", -2.0f); });
    Access::tick (p);
    EXPECT_EQ (actionsInTransaction(), 8);
    ASSERT_TRUE (p.undoManager.undo());
    expectOriginalsExceptActive();

    // Redo must lead to the last value, -2, and not to the 5 in between, although the
    // before-values come from the first change.
    ASSERT_TRUE (p.undoManager.redo());
    for (int i = 1; i < DalkoAudioProcessor::numScenes; ++i)
        EXPECT_FLOAT_EQ (p.scenes[(size_t) i].pitch.load(), locked (i) ? original (i) : -2.0f) << i;
}

TEST_F (ParameterListener, GlobalBarsInTransientModeRetunesOthersAtOnceAndTheActiveOneAtTheNextTick)
{
    p.editScopeGlobal.store (true);
    // One pattern per special case: index 4 must keep its tempo, and index 7 must ask for a
    // re-slice because its slices depend on the number of bars.
    p.padLocks[4].store (true);
    p.scenes[7].sliceMode.store (true);   // a GRID pattern re-slices instead

    onHostThread ([this] { setPlain (p, "bars", 2.0f); });

    // 88200 samples at 44.1 kHz: 2 bars give 240 bpm.
    EXPECT_DOUBLE_EQ (p.scenes[1].sample->bpm.load(), 240.0);
    EXPECT_EQ (p.scenes[1].sample->bars.load(), 2);
    EXPECT_DOUBLE_EQ (p.scenes[4].sample->bpm.load(), 120.0) << "locked";
    EXPECT_DOUBLE_EQ (p.scenes[0].sample->bpm.load(), 120.0) << "active: deferred";
    EXPECT_TRUE (p.bpmDirty.load());
    EXPECT_TRUE (p.sceneReslicePending[7].load());
    EXPECT_FALSE (p.resliceActivePending.load());

    const int version = p.slicingVersion.load();
    // Withdraws the re-slice requests so that the tick has only the tempo to recompute; otherwise
    // slicing work could take over the tick and add its own actions to the counts below.
    p.sceneReslicePending[7].store (false);
    p.resliceOthersPending.store (false);
    Access::tick (p);
    EXPECT_DOUBLE_EQ (p.scenes[0].sample->bpm.load(), 240.0);
    EXPECT_EQ (p.scenes[0].sample->bars.load(), 2);
    EXPECT_EQ (p.scenes[0].sample->sliceStarts, fourSlices) << "nothing is re-sliced";
    EXPECT_EQ (p.scenes[1].sample->sliceStarts, fourSlices);
    EXPECT_EQ (p.slicingVersion.load(), version + 1);

    // The tempo recompute records nothing; the spread records each reached
    // pattern's bars, so undo gives them back.
    EXPECT_EQ (actionsInTransaction(), 10);
    EXPECT_EQ (actionsInTransactionOf<SlicingSnapshotAction>(), 10);
}

TEST_F (ParameterListener, GlobalGridDivReslicesEveryGridPatternInOneTick)
{
    p.editScopeGlobal.store (true);
    // Index 0 is the active pattern, so this covers the active one, another one with data and, at
    // index 5, one without.
    for (int i : { 0, 2, 5 })
        p.scenes[(size_t) i].sliceMode.store (true);
    p.scenes[5].sample = nullptr;   // no data: no undo action for it

    p.undoManager.beginNewTransaction();
    onHostThread ([this] { setPlain (p, "gridDiv", 1.0f); });   // "1/8"
    // With global scope one request covers the active GRID pattern as well, which is why the
    // separate active flag stays down.
    EXPECT_TRUE (p.resliceOthersPending.load());
    EXPECT_FALSE (p.resliceActivePending.load());

    Access::tick (p);
    for (int i : { 0, 2 })
        EXPECT_EQ (p.scenes[(size_t) i].sample->sliceStarts.size(), 8) << i;   // one bar in eighths
    EXPECT_EQ (p.scenes[1].sample->sliceStarts, fourSlices);
    EXPECT_EQ (p.scenes[0].steps.size(), 8);
    EXPECT_EQ (p.uiSliceCount.load(), 8);
    // Only indices 0 and 2 are GRID patterns with data to snapshot. The spread adds 11 actions,
    // one for each pattern but the active one, which gives 13 in total.
    EXPECT_EQ (actionsInTransactionOf<SceneSnapshotAction>(), 2);
    EXPECT_EQ (actionsInTransactionOf<SlicingSnapshotAction>(), 11) << "every reached pattern, with data or not";
    EXPECT_EQ (actionsInTransaction(), 13);
}

TEST_F (ParameterListener, AChangeBelowOneTenThousandthOfTheRangeCountsAsUnchanged)
{
    p.editScopeGlobal.store (true);

    const struct { const char* id; std::atomic<float> PatternScene::* field; } cases[] = {
        { "pitch", &PatternScene::pitch },     { "attack", &PatternScene::attack },
        { "release", &PatternScene::release }, { "chance", &PatternScene::chance },
        { "threshold", &PatternScene::threshold }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto* parameter = p.apvts.getParameter (c.id);
        const float value = plain (p, c.id);
        const auto& range = parameter->getNormalisableRange();
        // An interval of 0 switches snapping off, so an offset far smaller than one step of the
        // parameter survives the conversion. The skew is kept, so that the distance is measured on
        // the same normalised scale.
        const juce::NormalisableRange<float> unsnapped (range.start, range.end, 0.0f, range.skew);
        const auto offsetBy = [&] (float normalised)
        {
            return unsnapped.convertFrom0to1 (unsnapped.convertTo0to1 (value) - normalised);
        };
        auto* field = &(p.scenes[0].*c.field);
        auto otherField = [&] { return (p.scenes[1].*c.field).load(); };

        // The active scene holds a value a hair away from the parameter's
        // (in normalised terms, so skewed ranges count alike).
        field->store (offsetBy (0.5e-4f));
        // The second pattern gets the same slightly offset values, so an unwanted spread would
        // show as a move onto the parameter's exact value. The threshold is copied on its own
        // line.
        p.scenes[1].setPlaybackValues (p.scenes[0].getPlaybackValues());
        p.scenes[1].threshold.store (p.scenes[0].threshold.load());
        const float otherBefore = otherField();

        // The parameter itself does not move in this test. The scene's stored value is shifted
        // instead and the listener is then called with the parameter's current value.
        Access::notify (p, c.id);
        EXPECT_FLOAT_EQ (field->load(), value) << "stored anyway";
        EXPECT_FLOAT_EQ (otherField(), otherBefore) << "not spread";
        EXPECT_FALSE (p.resliceOthersPending.load());
        EXPECT_FALSE (p.resliceActivePending.load());
        EXPECT_FALSE (p.undoManager.canUndo());
        EXPECT_FALSE (p.padJumpRecorded.load());

        // Two steps of the parameter's interval away it counts.
        field->store (value - 2.0f * range.interval);
        Access::notify (p, c.id);
        EXPECT_FLOAT_EQ (otherField(), value) << "spread";
        EXPECT_TRUE (p.padJumpRecorded.load());

        // Leaves a clean state for the next parameter: the tick uses up requests such as the
        // threshold's re-slice, and the second clear drops what that tick recorded, as the next
        // round expects canUndo() to be false.
        p.padJumpRecorded.store (false);
        p.undoManager.clearUndoHistory();
        Access::tick (p);
        p.undoManager.clearUndoHistory();
    }
}

TEST_F (ParameterListener, ARestoreSpreadsNothingAndRecordsNoPadJump)
{
    p.editScopeGlobal.store (true);
    // Global scope is on as well, so it is the restore flag alone that holds the spread back.
    p.restoringState.store (true);

    setPlain (p, "pitch", 3.0f);
    EXPECT_FLOAT_EQ (p.scenes[0].pitch.load(), 3.0f);
    EXPECT_FLOAT_EQ (p.scenes[1].pitch.load(), 0.0f);
    EXPECT_FALSE (p.padJumpRecorded.load());
    EXPECT_FALSE (p.undoManager.canUndo());

    // A threshold change during a restore asks for the active re-slice only.
    setPlain (p, "threshold", 0.7f);
    // The restored threshold still has to reach the active pattern's slices, so this request stays
    // allowed while the one for the other patterns does not.
    EXPECT_TRUE (p.resliceActivePending.load());
    EXPECT_FALSE (p.resliceOthersPending.load());
    p.restoringState.store (false);
}

TEST_F (ParameterListener, PadJumpIsRecordedOncePerGestureAndOnlyOnTheMessageThread)
{
    p.activePattern.store (3);
    p.lastMirroredPattern = 3;
    p.undoManager.beginNewTransaction();

    // The host-thread change comes first, while nothing is recorded yet, so the empty history
    // proves that it left no pad jump.
    onHostThread ([this] { setPlain (p, "attack", 10.0f); });
    EXPECT_FALSE (p.padJumpRecorded.load());
    EXPECT_FALSE (p.undoManager.canUndo());

    setPlain (p, "attack", 20.0f);
    EXPECT_TRUE (p.padJumpRecorded.load());
    EXPECT_EQ (p.padJumpIndex, 3);
    EXPECT_EQ (actionsInTransaction(), 1);

    setPlain (p, "release", 50.0f);
    EXPECT_EQ (actionsInTransaction(), 1) << "a second change in the same gesture";

    // A change made while the undo manager replays records nothing either.
    p.patternEdits.closeUndoGesture();
    // Changes a parameter from within undo(), on the message thread, where a pad jump would
    // normally be recorded. perform() does nothing, since it only has to put the action into the
    // history.
    struct ChangeDuringUndo : juce::UndoableAction
    {
        explicit ChangeDuringUndo (DalkoAudioProcessor& proc) : owner (proc) {}
        bool perform() override { return true; }
        bool undo() override { setPlain (owner, "chance", 0.5f); return true; }
        DalkoAudioProcessor& owner;
    };
    // The undo manager takes ownership of the action, so it is never deleted here.
    p.undoManager.perform (new ChangeDuringUndo (p));
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (p.scenes[3].chance.load(), 0.5f);
    EXPECT_FALSE (p.padJumpRecorded.load());
}

TEST_F (ParameterListener, AReSliceAndATempoRequestInOneTickTakeTwoTicks)
{
    // Raises both requests before any tick runs, so that a single tick finds them together.
    onHostThread ([this] { setPlain (p, "threshold", 0.8f); setPlain (p, "bars", 2.0f); });
    ASSERT_TRUE (p.resliceActivePending.load());
    ASSERT_TRUE (p.bpmDirty.load());

    Access::tick (p);
    // The re-slice goes first and the tempo request must stay raised, not get lost, when one tick
    // cannot serve both.
    EXPECT_FALSE (p.resliceActivePending.load());
    EXPECT_TRUE (p.bpmDirty.load()) << "left for the following tick";
    const int version = p.slicingVersion.load();

    Access::tick (p);
    EXPECT_FALSE (p.bpmDirty.load());
    EXPECT_DOUBLE_EQ (p.scenes[0].sample->bpm.load(), 240.0);
    EXPECT_EQ (p.slicingVersion.load(), version + 1);
}

TEST_F (ParameterListener, AMidiPatternSwitchShowsInTheHostParametersAtTheNextTick)
{
    p.scenes[6].pitch.store (-5.0f);
    p.scenes[6].attack.store (40.0f);
    p.scenes[6].threshold.store (0.75f);
    p.scenes[6].gridDiv.store (4);
    p.scenes[6].reverse.store (true);

    // Sends the switch through the real audio path: note 42 selects index 6 inside processBlock,
    // which changes activePattern but leaves the host parameters to the tick.
    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 100), 10);
    p.processBlock (buffer, midi);

    ASSERT_EQ (p.activePattern.load(), 6);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), 0.0f) << "not before the tick";

    Access::tick (p);
    EXPECT_EQ (p.lastMirroredPattern, 6);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), -5.0f);
    EXPECT_FLOAT_EQ (plain (p, "attack"), 40.0f);
    EXPECT_NEAR (plain (p, "threshold"), 0.75f, 1.0e-6f);
    EXPECT_FLOAT_EQ (plain (p, "gridDiv"), 4.0f);
    EXPECT_GT (plain (p, "reverse"), 0.5f);
    // Mirroring writes the new pattern's values into the parameters, and that calls the listener
    // again. Those calls must not land on the pattern that was active before.
    EXPECT_FLOAT_EQ (p.scenes[0].pitch.load(), 0.0f) << "pattern 1 keeps its settings";
}

TEST_F (ParameterListener, HostAutomationOffTheMessageThreadAllocatesNothing)
{
    p.editScopeGlobal.store (true);
    // Starts at 1 so that the final 0 can only come from the counter; if the thread's body did not
    // finish, the test would fail.
    std::size_t allocations = 1;

    onHostThread ([this, &allocations]
    {
        // Created inside the thread and read before it goes out of scope, so starting and ending
        // the std::thread itself stays out of the count.
        const ScopedAllocationCounter counter;
        for (const auto& id : DalkoAudioProcessor::perPatternParameterIds())
        {
            // Move the scene away so every call counts as a change and spreads.
            p.scenes[0].pitch.store (9.0f);
            p.scenes[0].threshold.store (0.1f);
            Access::notify (p, id);
        }
        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);
}

//==============================================================================
TEST_F (ParameterListener, AWholeEditorGestureUndoesAndRedoesOnItsOwnPattern)
{
    // The edited pattern is not the first one, and index 5 holds a different pitch as a witness: a
    // value restored to the wrong pattern would be noticed.
    p.activePattern.store (2);
    p.lastMirroredPattern = 2;
    p.scenes[2].pitch.store (1.0f);
    p.scenes[5].pitch.store (-3.0f);
    // Brings the parameters in line with pattern 3 first, so that the gesture starts from 1 and
    // undo has that value to return to.
    p.mirrorActivePatternToApvts();
    runMessageLoopFor (300);   // the parameter tree settles on the mirrored values
    p.undoManager.clearUndoHistory();

    // The press that starts the gesture, the drag, the parameter tree's flush,
    // and the next press, which closes the gesture.
    p.patternEdits.closeUndoGesture();
    editorMove (p, "pitch", 7.0f);
    EXPECT_TRUE (p.padJumpRecorded.load());
    runMessageLoopFor (150);
    p.patternEdits.closeUndoGesture();
    EXPECT_FLOAT_EQ (p.scenes[2].pitch.load(), 7.0f);

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (p.activePattern.load(), 2);
    EXPECT_FLOAT_EQ (p.scenes[2].pitch.load(), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), 1.0f);
    EXPECT_FLOAT_EQ (p.scenes[5].pitch.load(), -3.0f);
    runMessageLoopFor (100);
    // A new action recorded after an undo would discard the redo history, so the ticks that follow
    // must bring the state up to date without recording anything.
    EXPECT_TRUE (p.undoManager.canRedo()) << "the ticks after an undo keep the redo history";

    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_EQ (p.activePattern.load(), 2);
    EXPECT_FLOAT_EQ (p.scenes[2].pitch.load(), 7.0f);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), 7.0f);
    EXPECT_FLOAT_EQ (p.scenes[5].pitch.load(), -3.0f);
}

TEST_F (ParameterListener, UndoAfterAMidiSwitchInsideTheGestureReturnsToTheEditedPattern)
{
    p.activePattern.store (2);
    p.lastMirroredPattern = 2;
    p.scenes[5].pitch.store (-3.0f);
    runMessageLoopFor (300);
    p.undoManager.clearUndoHistory();

    p.patternEdits.closeUndoGesture();
    editorMove (p, "pitch", 7.0f);
    runMessageLoopFor (150);

    // Pattern 6 is picked by MIDI; then the press on the undo button closes the gesture.
    p.activePattern.store (5);
    runMessageLoopFor (150);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), -3.0f);
    p.patternEdits.closeUndoGesture();

    ASSERT_TRUE (p.undoManager.undo());
    // Undo has to select the pattern that was edited before it restores the pitch; otherwise the
    // old 0 would end up on index 5, which must keep its -3.
    EXPECT_EQ (p.activePattern.load(), 2);
    EXPECT_FLOAT_EQ (p.scenes[2].pitch.load(), 0.0f);
    EXPECT_FLOAT_EQ (plain (p, "pitch"), 0.0f);
    EXPECT_FLOAT_EQ (p.scenes[5].pitch.load(), -3.0f);
}

TEST_F (ParameterListener, UndoingAThresholdGestureKeepsItsRedoThroughLaterTicks)
{
    p.mirrorActivePatternToApvts();
    runMessageLoopFor (300);
    p.undoManager.clearUndoHistory();

    p.patternEdits.closeUndoGesture();
    editorMove (p, "threshold", 0.95f);
    runMessageLoopFor (150);   // the tick re-slices and records its snapshot
    // A copy of the slices that the edit produced, because undo replaces those in the pattern and
    // redo is compared with them later.
    const auto editedSlices = p.scenes[0].sample->sliceStarts;
    p.patternEdits.closeUndoGesture();

    ASSERT_TRUE (p.undoManager.undo());
    // Undo changes the threshold parameter too, which could ask for another re-slice. Running the
    // loop here shows that such a tick neither alters the restored slices nor records an action
    // that would drop the redo.
    runMessageLoopFor (100);
    EXPECT_EQ (p.scenes[0].sample->sliceStarts, fourSlices);
    EXPECT_NEAR (plain (p, "threshold"), 0.4f, 1.0e-6f);
    EXPECT_NEAR (p.scenes[0].threshold.load(), 0.4f, 1.0e-6f);
    ASSERT_TRUE (p.undoManager.canRedo());

    ASSERT_TRUE (p.undoManager.redo());
    runMessageLoopFor (100);
    EXPECT_EQ (p.scenes[0].sample->sliceStarts, editedSlices);
    EXPECT_NEAR (p.scenes[0].threshold.load(), 0.95f, 1.0e-6f);
}
