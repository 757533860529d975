// The pattern edits the editor asks for, called without a window: what each
// changes, when it refuses, that it pauses the audio thread once and records
// one undo step that undo and redo replay, and the RANDOMIZE statistics.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorAccess.h"

#include <functional>
#include <map>

using namespace dalko::test;

namespace
{
    // The starts lie 11025 samples apart, and the count of eight matters as much as the positions:
    // the Rig's steps use slice indices 0 to 7, and several checks expect exactly eight starts on
    // a pattern no edit reached.
    const juce::Array<int> eightSlices { 0, 11025, 22050, 33075, 44100, 55125, 66150, 77175 };

    /** A processor with a loop of eight slices on every pattern, distinct
        settings and steps per pattern, and an empty history. */
    struct Rig
    {
        // The order matters: the loop goes in before the steps that index its slices, the settings
        // are then put on their grids, and the history is emptied last so that tests count undo
        // steps from zero.
        Rig()
        {
            // The clipboard is one object shared by all Rigs, so a copy made in an earlier test
            // would otherwise still be there and the PASTE without a clipboard case would not
            // refuse.
            sSceneClipboard = SceneClipboard();
            installLoop (p, makeClickLoop(), eightSlices);
            for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
            {
                auto& s = p.scenes[(size_t) i];
                // In order: pitch, attack, release, chance, reverse, pitchPreserve. Index 2 gets
                // pitch -4, attack 3, release 40 and chance 0.58, with both switches off. The
                // literals in the checks below come from this formula.
                s.setPlaybackValues ({ (float) i - 6.0f, 1.0f + (float) i, 20.0f + 10.0f * (float) i,
                                       0.5f + 0.04f * (float) i, i % 2 == 1, i % 3 == 0 });
                // Bars run 1, 2, 3, 4 and start over, so index 1 has 2 bars and index 7 has 1 + 7
                // % 4 = 4.
                s.setSlicingValues ({ 0.1f + 0.05f * (float) i, true, i % 6, 1 + i % 4 });
                // The value -1 is a rest. Index 0 gets 7, 6, 5, -1, 3, 2, 1, 0. No pattern starts
                // out in the plain order 0 to 7, so CLEAR has something to change on whichever pad
                // it is used.
                s.steps = { (i + 7) % 8, 6, 5, -1, 3, 2, 1, i % 8 };
            }
            // Shown once each, so every setting lies on its parameter's grid.
            for (int i = DalkoAudioProcessor::numScenes - 1; i >= 0; --i)
            {
                // Counting down leaves pattern 0 active at the end. Showing a pattern also writes
                // the snapped values back into it; without this pass the first later showing could
                // change the text that patterns() compares.
                p.activePattern = i;
                p.patternEdits.showActivePattern();
            }
            p.undoManager.clearUndoHistory();
        }

        ~Rig() { sSceneClipboard = SceneClipboard(); }

        /** What a pattern edit can change, in one text: every pattern's steps,
            settings and slices. */
        juce::String patterns() const
        {
            // The active pattern is not part of this text, so two states compare equal even when
            // another pad has been chosen in between.
            return p.encodePatterns() + "|" + p.encodeSceneParams() + "|" + p.encodeSceneSlices();
        }

        // JUCE gives one description for each transaction that can be undone, so an edit made of
        // several actions still counts as one step.
        int undoSteps() const { return p.undoManager.getUndoDescriptions().size(); }

        /** A press of the editor's: a new transaction. */
        void press() { p.patternEdits.closeUndoGesture(); }

        // Must stay declared before the reference below, which is bound to a member of it; members
        // are initialised in the order of their declaration.
        DalkoAudioProcessor p;
        PatternEdits& edits = p.patternEdits;
    };

    // The fixture is itself a Rig. Tests that build a local Rig as well leave the fixture's
    // processor idle, but both use the same clipboard, which the local one empties when it is
    // built and again when it goes.
    struct Edits : ::testing::Test, Rig {};

    /** A preset document as the preset files hold one, made from q. */
    std::unique_ptr<juce::XmlElement> presetFrom (DalkoAudioProcessor& q, bool withSceneStrings)
    {
        // copyState() brings the tree up to date with the parameters and returns a separate copy,
        // so the properties added below do not end up in the processor's own state.
        auto tree = q.apvts.copyState();
        if (withSceneStrings)
        {
            tree.setProperty ("dalkoSceneParams", q.encodeSceneParams(), nullptr);
            tree.setProperty ("dalkoSceneSlices", q.encodeSceneSlices(), nullptr);
            tree.setProperty ("dalkoPatterns", q.encodePatterns(), nullptr);
        }
        return tree.createXml();
    }
}

//==============================================================================
TEST_F (Edits, EachEditIsOnePauseAndOneUndoStepThatUndoAndRedoReplay)
{
    // The prepare function runs before the baselines are taken, so what it changes is not counted.
    // The check function runs straight after the edit and before any undo.
    struct Case
    {
        const char* what;
        std::function<void (Rig&)> prepare, edit;
        std::function<void (Rig&)> check;
        bool undoneWhole = true;   ///< a preset's undo gives back the host parameters only
    };

    // The inner lambda takes the pad by value because it is stored in the table and called long
    // after this one has returned.
    const auto onPad = [] (int pad) { return [pad] (Rig& t) { t.edits.choosePad (pad); }; };

    const Case cases[] = {
        { "PASTE onto another pad",
          [] (Rig& t) { t.p.scenes[1].sample->sliceStarts = { 0, 30000, 60000 }; t.p.scenes[1].steps = { 2, 2, 0 }; t.edits.copy (1); },
          [] (Rig& t) { t.edits.paste (4); },
          [] (Rig& t)
          {
              EXPECT_EQ (t.p.scenes[4].sample->sliceStarts, juce::Array<int> ({ 0, 30000, 60000 }));
              EXPECT_EQ (t.p.scenes[4].steps, juce::Array<int> ({ 2, 2, 0 }));
              // The values come from index 1: pitch 1 - 6 = -5 and bars 1 + 1 % 4 = 2. Scores must
              // be resized along with the starts, one for each of the three slices.
              EXPECT_EQ (t.p.scenes[4].getPlaybackValues().pitch, -5.0f);
              EXPECT_EQ (t.p.scenes[4].bars.load(), 2);
              EXPECT_EQ (t.p.scenes[4].sample->sliceScores.size(), 3);
          } },
        { "PASTE onto the active pad",
          [] (Rig& t) { t.edits.copy (2); t.edits.choosePad (5); },
          [] (Rig& t) { t.edits.paste (5); },
          [] (Rig& t) { EXPECT_EQ (plain (t.p, "pitch"), -4.0f) << "the host parameters show the pasted pattern"; } },
        { "CLEAR",
          [] (Rig&) {},
          [] (Rig& t) { t.edits.clear (3); },
          [] (Rig& t) { EXPECT_EQ (t.p.scenes[3].steps, juce::Array<int> ({ 0, 1, 2, 3, 4, 5, 6, 7 })); } },
        { "SHUFFLE", onPad (6),
          [] (Rig& t) { t.p.shuffleRng.seed (11u); EXPECT_TRUE (t.edits.shuffle()); },
          [] (Rig& t) { EXPECT_EQ (t.p.scenes[6].steps.size(), 8); } },
        { "RANDOMIZE", onPad (7),
          [] (Rig& t) { t.p.shuffleRng.seed (3u); EXPECT_TRUE (t.edits.randomize()); },
          [] (Rig& t)
          {
              // A generator with the seed set before the edit must give the same steps. This holds
              // only while randomize() draws nothing from shuffleRng ahead of the step generator
              // and asks for as many steps as there are slices, here 8.
              std::mt19937 same (3u);
              EXPECT_EQ (t.p.scenes[7].steps, PatternEdits::randomSteps (8, same));
          } },
        { "a marker edit, PER PAD", onPad (2),
          [] (Rig& t) { t.edits.applySlices ({ 50000, 0, 20000, 20000, 999999 }); },
          [] (Rig& t)
          {
              // The markers went in unsorted, with 20000 twice and 999999 at the end. They come
              // out sorted, without the repeat and without 999999, and the steps restart as one
              // per remaining slice.
              EXPECT_EQ (t.p.scenes[2].sample->sliceStarts, juce::Array<int> ({ 0, 20000, 50000 }));
              EXPECT_EQ (t.p.scenes[2].steps, juce::Array<int> ({ 0, 1, 2 }));
              // In PER PAD scope the neighbouring pattern keeps its slices, while the displayed
              // count below follows the active one at once, without a timer tick.
              EXPECT_EQ (t.p.scenes[3].sample->sliceStarts, eightSlices);
              EXPECT_EQ (t.p.uiSliceCount.load(), 3);
          } },
        { "a marker edit, GLOBAL, with pattern 9 locked",
          [] (Rig& t) { t.edits.choosePad (2); t.p.editScopeGlobal = true; t.edits.setLocked (8, true); },
          [] (Rig& t) { t.edits.applySlices ({ 0, 20000, 50000 }); },
          [] (Rig& t)
          {
              // Pattern 9 is index 8. The lock keeps its eight slices while the other eleven
              // patterns take the three new ones.
              for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
                  EXPECT_EQ (t.p.scenes[(size_t) i].sample->sliceStarts.size(), i == 8 ? 8 : 3) << i;
          } },
        { "an older preset's load",
          [] (Rig& t) { t.p.undoManager.beginNewTransaction(); },
          [] (Rig& t)
          {
              // A new processor without a loop, so its document differs from the defaults just in
              // the two parameters set here.
              DalkoAudioProcessor author;
              setPlain (author, "threshold", 0.8f);
              setPlain (author, "bars", 3.0f);
              // Naming comes before the load, since the name belongs to the transaction that the
              // load's actions then join. JUCE opens a transaction when an action is performed, so
              // closing twice in a row adds no empty step.
              t.edits.closeUndoGesture ("Load Preset: old");
              t.edits.applyPreset (*presetFrom (author, false), {});
          },
          [] (Rig& t)
          {
              // Without scene strings the document holds a single set of parameters, and its 3
              // bars have to reach each pattern rather than just the active one.
              for (auto& s : t.p.scenes)
                  EXPECT_EQ (s.bars.load(), 3);
              // JUCE lists the most recent transaction first, so index 0 is the load.
              EXPECT_EQ (t.p.undoManager.getUndoDescriptions()[0], "Load Preset: old");
          },
          false },
        { "a preset's load with its own loop and scene strings",
          [] (Rig& t) { t.p.undoManager.beginNewTransaction(); },
          [] (Rig& t)
          {
              // The loop, its scene strings and the parameters all change.
              static TempFolder folder;
              const auto loop = folder.file ("preset-loop.wav");
              // A failed ASSERT returns from this lambda alone. The loop over the cases carries on
              // and reports further failures under the same trace.
              ASSERT_TRUE (writeWav (loop, 2, 66150));
              DalkoAudioProcessor author;
              ASSERT_EQ (author.loadFile (loop, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
              // These steps use slice 0 and a rest, so they are valid however many slices the load
              // found in the file.
              for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
                  author.scenes[(size_t) i].steps = { 0, -1, 0 };
              setPlain (author, "release", 90.0f);
              t.edits.closeUndoGesture ("Load Preset: own loop");
              t.edits.applyPreset (*presetFrom (author, true), loop);
          },
          [] (Rig& t)
          {
              EXPECT_TRUE (t.p.sampleFilePath.endsWith ("preset-loop.wav"));
              for (auto& s : t.p.scenes)
              {
                  // 66150 is the length of the WAV written above, which shows that the loop in use
                  // is the preset's and not the Rig's.
                  EXPECT_EQ (s.sample->source->buffer.getNumSamples(), 66150);
                  EXPECT_EQ (s.steps, juce::Array<int> ({ 0, -1, 0 }));
              }
              EXPECT_EQ (t.p.undoManager.getUndoDescriptions()[0], "Load Preset: own loop");
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig t;
        c.prepare (t);
        // Actions join the open transaction until a new one is begun. Without this press the edit
        // could merge with something the preparation recorded, and the count of undo steps would
        // not rise by one.
        t.press();
        const auto before = t.patterns();
        const int stepsBefore = t.undoSteps();
        const int pausesBefore = t.edits.pausesSoFar();

        c.edit (t);
        const auto after = t.patterns();
        EXPECT_NE (after, before);
        // One pause for the whole edit, also when it changes twelve patterns or brings in a new
        // loop.
        EXPECT_EQ (t.edits.pausesSoFar() - pausesBefore, 1);
        EXPECT_EQ (t.undoSteps() - stepsBefore, 1);
        c.check (t);

        if (! c.undoneWhole)
            continue;

        // Undone and redone from another pattern, as the panel would.
        t.press();
        // Undo has to write to the pattern the edit was made on, not to the one active now. Since
        // whole texts are compared, a write to the wrong pattern shows up as well.
        t.edits.choosePad (11);
        t.p.undoManager.undo();
        EXPECT_EQ (t.patterns(), before);
        t.press();
        t.edits.choosePad (10);
        t.p.undoManager.redo();
        EXPECT_EQ (t.patterns(), after);
    }
}

TEST_F (Edits, ChoosingLockingAndCopyingAreNoEdits)
{
    const auto before = patterns();
    press();

    // Pad numbers are clamped to 0 to 11: 14 becomes 11 and -3 becomes 0.
    edits.choosePad (14);
    EXPECT_EQ (p.activePattern.load(), 11);
    edits.choosePad (-3);
    EXPECT_EQ (p.activePattern.load(), 0);
    edits.choosePad (4);
    EXPECT_NE (p.lastMirroredPattern, 4) << "the timer shows the pattern, not the choice";

    edits.setLocked (9, true);
    EXPECT_TRUE (p.padLocks[9].load());
    edits.setLocked (9, false);
    EXPECT_FALSE (p.padLocks[9].load());

    edits.copy (7);
    ASSERT_TRUE (sSceneClipboard.hasData);
    EXPECT_EQ (sSceneClipboard.steps, p.scenes[7].steps);
    // Index 7 has pitch 7 - 6 = 1 and bars 1 + 7 % 4 = 4.
    EXPECT_EQ (sSceneClipboard.pitch, 1.0f);
    EXPECT_EQ (sSceneClipboard.bars, 4);

    EXPECT_EQ (patterns(), before);
    EXPECT_EQ (p.activePattern.load(), 4);
    // An absolute zero, so the showings in the Rig's constructor must not count as pauses either.
    EXPECT_EQ (edits.pausesSoFar(), 0);
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST_F (Edits, RefusalsChangeNothingPauseNothingAndDrawNothing)
{
    struct Case { const char* what; std::function<void (Rig&)> prepare, edit; };

    // SHUFFLE and RANDOMIZE take no pad and work on the active pattern. The Rig leaves that at 0,
    // so the preparations lock or empty pattern 0.
    const Case cases[] = {
        { "PASTE on a locked pad",    [] (Rig& t) { t.edits.copy (0); t.edits.setLocked (3, true); }, [] (Rig& t) { t.edits.paste (3); } },
        { "PASTE without a clipboard", [] (Rig&) {},                                                  [] (Rig& t) { t.edits.paste (3); } },
        { "PASTE onto a pad without a loop", [] (Rig& t) { t.edits.copy (0); t.p.scenes[3].sample = nullptr; }, [] (Rig& t) { t.edits.paste (3); } },
        { "COPY from a pad without a loop", [] (Rig& t) { t.p.scenes[3].sample = nullptr; },        [] (Rig& t) { t.edits.copy (3); } },
        { "CLEAR on a locked pad",    [] (Rig& t) { t.edits.setLocked (3, true); },                   [] (Rig& t) { t.edits.clear (3); } },
        { "SHUFFLE on a locked pattern", [] (Rig& t) { t.edits.setLocked (0, true); },                [] (Rig& t) { EXPECT_FALSE (t.edits.shuffle()); } },
        { "RANDOMIZE on a locked pattern", [] (Rig& t) { t.edits.setLocked (0, true); },              [] (Rig& t) { EXPECT_FALSE (t.edits.randomize()); } },
        { "RANDOMIZE without slices", [] (Rig& t) { t.p.scenes[0].sample->sliceStarts.clearQuick(); }, [] (Rig& t) { EXPECT_FALSE (t.edits.randomize()); } },
        { "a marker edit without a loop", [] (Rig& t) { t.p.scenes[0].sample = nullptr; },           [] (Rig& t) { t.edits.applySlices ({ 0, 100 }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig t;
        c.prepare (t);
        const auto before = t.patterns();
        const auto clip = sSceneClipboard.steps;
        // A copy of the whole generator state. Comparing it afterwards reveals even one number
        // drawn and thrown away before the refusal.
        const auto rng = t.p.shuffleRng;

        c.edit (t);
        EXPECT_EQ (t.patterns(), before);
        EXPECT_EQ (sSceneClipboard.steps, clip);
        EXPECT_TRUE (t.p.shuffleRng == rng);
        EXPECT_EQ (t.edits.pausesSoFar(), 0);
        EXPECT_FALSE (t.p.undoManager.canUndo());
    }
}

// A lock on the active pattern does not stop a marker edit, unlike a lock on another pattern in
// GLOBAL scope, which keeps that pattern out.
TEST_F (Edits, AMarkerEditTakesALockedActivePatternAndUndoEndsOnIt)
{
    edits.choosePad (5);
    edits.setLocked (5, true);
    p.editScopeGlobal = true;
    press();

    edits.applySlices ({ 0, 40000 });
    EXPECT_EQ (p.scenes[5].sample->sliceStarts, juce::Array<int> ({ 0, 40000 }));
    EXPECT_EQ (p.scenes[0].sample->sliceStarts, juce::Array<int> ({ 0, 40000 }));
    {
        // The lock guards the overview's data. The block around it releases the lock before the
        // undo below.
        const juce::ScopedLock sl (p.thumbLock);
        EXPECT_EQ (p.thumbSliceStarts, juce::Array<int> ({ 0, 40000 }));
    }

    press();
    edits.choosePad (1);
    p.undoManager.undo();
    // Pattern 1 was chosen before the undo. The undo itself returns to pattern 5 and shows it,
    // with no timer tick in between.
    EXPECT_EQ (p.activePattern.load(), 5);
    EXPECT_EQ (p.lastMirroredPattern, 5);
    EXPECT_EQ (p.scenes[0].sample->sliceStarts, eightSlices);
}

//==============================================================================
TEST_F (Edits, ClosingAGestureEndsOnTheEditedPatternAndKeepsOneSelectedSince)
{
    // Index 2 starts with pitch -4 and index 7 with pitch 1, so after the knob moves to 9 the
    // three values tell which pattern the parameters show.
    for (const bool switchedSince : { false, true })
    {
        SCOPED_TRACE (switchedSince ? "pattern 8 selected during the gesture" : "no switch");
        Rig t;
        t.edits.choosePad (2);
        t.edits.showActivePattern();
        t.press();

        // A knob of the editor's on pattern 3.
        auto* pitch = t.p.apvts.getParameter ("pitch");
        pitch->beginChangeGesture();
        // setValueNotifyingHost() takes a value from 0 to 1, so the plain pitch of 9 is converted
        // first.
        pitch->setValueNotifyingHost (pitch->convertTo0to1 (9.0f));
        pitch->endChangeGesture();
        ASSERT_TRUE (t.p.padJumpRecorded.load());

        if (switchedSince)
            t.p.activePattern = 7;   // as a MIDI note does on the audio thread

        t.edits.closeUndoGesture ("next");
        EXPECT_FALSE (t.p.padJumpRecorded.load());
        EXPECT_EQ (t.p.activePattern.load(), switchedSince ? 7 : 2);
        EXPECT_EQ (t.p.lastMirroredPattern, switchedSince ? 7 : 2);
        EXPECT_EQ (plain (t.p, "pitch"), switchedSince ? 1.0f : 9.0f) << "the parameters show the pattern playing";
        // The knob's change and the jump to its pattern must share one transaction, or it would
        // take two undos to get back.
        EXPECT_EQ (t.p.undoManager.getUndoDescriptions().size(), 1);

        t.p.undoManager.undo();
        EXPECT_EQ (t.p.activePattern.load(), 2);
        EXPECT_EQ (t.p.scenes[2].getPlaybackValues().pitch, -4.0f);
        // Pattern 8 keeps its own pitch: the 9 from the gesture must not leak into the pattern
        // selected while it was open.
        EXPECT_EQ (t.p.scenes[7].getPlaybackValues().pitch, 1.0f);
        t.p.undoManager.redo();
        EXPECT_EQ (t.p.activePattern.load(), 2);
        EXPECT_EQ (t.p.scenes[2].getPlaybackValues().pitch, 9.0f);
    }
}

TEST_F (Edits, ShowingTheActivePatternRewritesParametersTheTimerThinksShown)
{
    edits.choosePad (3);
    edits.showActivePattern();
    ASSERT_EQ (plain (p, "attack"), 4.0f);

    // The tree's own undo can leave the parameters showing something else.
    setPlain (p, "attack", 200.0f);
    // Moving the parameter also changed the active pattern, so the pattern's value is put back
    // directly. Now the two differ, 200 against 4, while lastMirroredPattern still says 3.
    p.scenes[3].attack = 4.0f;
    DalkoProcessorTestAccess::tick (p);
    EXPECT_EQ (plain (p, "attack"), 200.0f) << "the timer sees nothing to show";

    // copyState() writes waiting parameter changes to the tree, which records them. Doing so here
    // puts the move to 200 into the count; the second call below would likewise bring out anything
    // the showing had recorded.
    p.apvts.copyState();
    const int actions = p.undoManager.getNumActionsInCurrentTransaction();
    edits.showActivePattern();
    EXPECT_EQ (plain (p, "attack"), 4.0f);
    EXPECT_EQ (p.lastMirroredPattern, 3);
    p.apvts.copyState();
    EXPECT_EQ (p.undoManager.getNumActionsInCurrentTransaction(), actions) << "showing a pattern is no edit";
}

//==============================================================================
TEST_F (Edits, APresetWithSceneStringsIsOneUndoStepAndLeavesNoRequests)
{
    // The author's patterns differ from the Rig's in slices, steps and settings, so a pattern the
    // load missed would show.
    DalkoAudioProcessor author;
    installLoop (author, makeClickLoop(), { 0, 44100 });
    for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
    {
        author.scenes[(size_t) i].setPlaybackValues ({ 2.0f, 5.0f, 80.0f, 0.9f, true, false });
        author.scenes[(size_t) i].steps = { 1, -1 };
    }
    const auto preset = presetFrom (author, true);

    // A pattern other than 0, so that the load has to keep the choice and show that pattern's
    // values.
    edits.choosePad (4);
    edits.showActivePattern();
    const auto before = patterns();

    edits.closeUndoGesture ("Load Preset: two");
    edits.applyPreset (*preset, {});

    for (auto& s : p.scenes)
    {
        EXPECT_EQ (s.sample->sliceStarts, juce::Array<int> ({ 0, 44100 }));
        EXPECT_EQ (s.steps, juce::Array<int> ({ 1, -1 }));
        EXPECT_EQ (s.getPlaybackValues().release, 80.0f);
    }
    EXPECT_EQ (p.activePattern.load(), 4);
    EXPECT_EQ (plain (p, "release"), 80.0f);
    // A request left standing here would be picked up by the next timer tick and could add an undo
    // step of its own. The tick at the end checks that none is.
    EXPECT_FALSE (p.restoringState.load());
    EXPECT_FALSE (p.resliceActivePending.load());
    EXPECT_FALSE (p.bpmDirty.load());
    EXPECT_FALSE (p.padJumpRecorded.load());

    ASSERT_EQ (p.undoManager.getUndoDescriptions(), juce::StringArray ("Load Preset: two"));
    DalkoProcessorTestAccess::tick (p);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1) << "the timer found a request the preset left";
}

//==============================================================================
// RANDOMIZE's step generator, drawn directly.

TEST (RandomSteps, KeepLengthAndRangeWithAboutEighteenPercentRests)
{
    // The seed is fixed, so each run of the test sees the same draws and the tolerances cannot
    // fail now and then.
    constexpr int c = 16;
    constexpr int runs = 2000;
    std::mt19937 rng (20240611u);
    int rests = 0, laterRests = 0, laterSteps = 0, firstRests = 0, repeats = 0, outOfRange = 0;

    for (int run = 0; run < runs; ++run)
    {
        const auto s = PatternEdits::randomSteps (c, rng);
        ASSERT_EQ (s.size(), c);
        // Here -1 means that no slice has played yet. It cannot be mistaken for a repeat, as rests
        // are sorted out before the comparison with last.
        int last = -1;
        for (int k = 0; k < c; ++k)
        {
            const int v = s[k];
            if (v < -1 || v >= c)
                ++outOfRange;
            if (v == -1)
                ++rests;
            if (k == 0 && v == -1)
                ++firstRests;
            if (k > 0)
            {
                // Rests are counted in this total, because the shares refer to all later steps:
                // 0.18 rest, 0.32 repeat and 0.5 uniform pick add up to 1.
                ++laterSteps;
                if (v == -1)
                    ++laterRests;
                else if (v == last)
                    ++repeats;
            }
            // A rest leaves the last slice as it was, so 3, -1, 3 counts as a repeat.
            if (v >= 0)
                last = v;
        }
    }

    EXPECT_EQ (outOfRange, 0);
    // 32,000 steps: one standard deviation of the rate is about 0.002.
    EXPECT_NEAR ((double) rests / (runs * c), 0.18, 0.01);
    EXPECT_NEAR ((double) laterRests / laterSteps, 0.18, 0.01);
    // There are just 2000 first steps, giving a standard deviation of about 0.0086, so the
    // tolerance is wider here: roughly four deviations.
    EXPECT_NEAR ((double) firstRests / runs, 0.18, 0.035);
    // A later non-rest repeats the last slice by choice (0.32) or by a uniform
    // pick that happens to land on it (0.5 / 16), once a slice has played.
    EXPECT_NEAR ((double) repeats / laterSteps, 0.32 + 0.5 / c, 0.02);
}

TEST (RandomSteps, OneStepIsARestAboutEighteenPercentOfTheTime)
{
    std::mt19937 rng (99u);
    std::map<int, int> seen;
    constexpr int runs = 4000;
    for (int run = 0; run < runs; ++run)
    {
        const auto s = PatternEdits::randomSteps (1, rng);
        ASSERT_EQ (s.size(), 1);
        ++seen[s[0]];
    }

    // With one slice the possible values are -1 and 0. The size is checked first because seen[-1]
    // below would insert a missing key.
    EXPECT_EQ (seen.size(), 2u);
    EXPECT_NEAR ((double) seen[-1] / runs, 0.18, 0.02);
}

TEST (RandomSteps, RepeatFromTheSameGeneratorStateAndGiveNothingForNoSteps)
{
    std::mt19937 a (7u), b (7u);
    EXPECT_EQ (PatternEdits::randomSteps (8, a), PatternEdits::randomSteps (8, b));
    EXPECT_TRUE (a == b);

    std::mt19937 untouched (7u);
    EXPECT_TRUE (PatternEdits::randomSteps (0, a).isEmpty());
    EXPECT_TRUE (a == b) << "no draw for an empty pattern";
    // Shows that the eight-step call did advance the generator; otherwise the comparisons of a
    // with b would prove nothing.
    EXPECT_FALSE (untouched == a);
}
