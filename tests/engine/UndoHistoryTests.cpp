// The undo history holds what the user did, never the pattern mirror's writes
// into the host parameters: a pattern selected by a pad, by MIDI or by a
// restore shows in the parameters without becoming an undo step.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "support/AudioFixtures.h"
#include "support/MessageLoop.h"
#include "support/OfflineHost.h"
#include "support/ProcessorAccess.h"

using namespace dalko::test;

namespace
{
    /** A processor with a loop on every pattern and distinct settings per
        pattern, run the way the editor runs it: knob gestures on the message
        thread, a new transaction at every press, the timer and the parameter
        tree's flush in the message loop. */
    struct Desk
    {
        Desk()
        {
            installLoop (p, makeClickLoop(), { 0, 11025, 22050, 33075, 44100, 55125, 66150, 77175 });
            for (int i = 0; i < DalkoAudioProcessor::numScenes; ++i)
                p.scenes[(size_t) i].setPlaybackValues ({ onGrid ("pitch", (float) i - 6.0f), onGrid ("attack", 1.0f + (float) i),
                                                          onGrid ("release", 20.0f + 10.0f * (float) i),
                                                          onGrid ("chance", 0.5f + 0.04f * (float) i), i % 2 == 1, i % 3 == 0 });
            p.mirrorActivePatternToApvts();
            p.undoManager.clearUndoHistory();
            settle();
        }

        /** The panel's gesture listener at a mouse press. */
        void press() { p.patternEdits.closeUndoGesture(); }

        void turnKnob (const char* id, float value)
        {
            press();
            auto* parameter = p.apvts.getParameter (id);
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }

        void clickPad (int pad)
        {
            press();
            p.activePattern = pad;
        }

        void midiSwitch (int pad)
        {
            OfflineHost host (p, 44100.0, 2, 512);
            host.render (512, { 512 }, { noteOn (10, 36 + pad) });
        }

        void undo() { press(); p.undoManager.undo(); settle(); }
        void redo() { press(); p.undoManager.redo(); settle(); }

        /** What the message loop would do next: the processor's timer, and the
            parameter tree's flush into the history (copyState flushes as its
            timer does). */
        void settle()
        {
            for (int i = 0; i < 2; ++i)
            {
                DalkoProcessorTestAccess::tick (p);
                p.apvts.copyState();
                runMessageLoopFor (5);
            }
        }

        /** A plain value as the parameter holds it. */
        float onGrid (const char* id, float value)
        {
            auto* parameter = p.apvts.getParameter (id);
            return parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        }

        PlaybackValues playback (int pad) { return p.scenes[(size_t) pad].getPlaybackValues(); }

        DalkoAudioProcessor p;
    };

    bool operator== (const PlaybackValues& a, const PlaybackValues& b)
    {
        return a.pitch == b.pitch && a.attack == b.attack && a.release == b.release && a.chance == b.chance
            && a.reverse == b.reverse && a.pitchPreserve == b.pitchPreserve;
    }
}

TEST (UndoHistory, SelectingAPatternRecordsNothing)
{
    Desk d;
    const auto before = d.playback (2);

    // A pad click and a MIDI switch: the parameters show each pattern, the
    // history stays empty.
    d.clickPad (2);
    d.settle();
    EXPECT_EQ (d.p.apvts.getRawParameterValue ("pitch")->load(), d.playback (2).pitch);
    d.midiSwitch (7);
    d.settle();
    EXPECT_EQ (d.p.activePattern.load(), 7);
    EXPECT_EQ (d.p.apvts.getRawParameterValue ("pitch")->load(), d.playback (7).pitch);
    EXPECT_FALSE (d.p.undoManager.canUndo());
    EXPECT_TRUE (d.playback (2) == before);
}

TEST (UndoHistory, UndoingAfterAPadClickRestoresTheEditedPatternOnly)
{
    Desk d;
    const auto three = d.playback (2);

    d.turnKnob ("pitch", 12.0f);          // pattern 1
    d.settle();
    d.clickPad (2);                        // pattern 3 shows, nothing recorded
    d.settle();
    d.undo();

    EXPECT_EQ (d.p.activePattern.load(), 0);
    EXPECT_EQ (d.playback (0).pitch, d.onGrid ("pitch", -6.0f));
    EXPECT_TRUE (d.playback (2) == three) << "pattern 3 took pattern 1's settings";
    EXPECT_FALSE (d.p.undoManager.canUndo());
}

TEST (UndoHistory, AMidiSwitchInsideAGestureKeepsUndoAndRedoOnTheEditedPattern)
{
    for (const bool flushedFirst : { true, false })
    {
        SCOPED_TRACE (flushedFirst ? "edit flushed before the switch" : "edit still pending at the switch");
        Desk d;
        d.clickPad (2);
        d.settle();
        const auto five = d.playback (4);

        d.turnKnob ("attack", 150.0f);     // pattern 3, the gesture stays open
        if (flushedFirst)
            d.settle();
        d.midiSwitch (4);
        d.settle();                        // pattern 5 shows
        ASSERT_EQ (d.p.activePattern.load(), 4);

        d.undo();
        EXPECT_EQ (d.p.activePattern.load(), 2);
        EXPECT_FLOAT_EQ (d.playback (2).attack, d.onGrid ("attack", 3.0f));
        EXPECT_TRUE (d.playback (4) == five);

        // Pattern 5 selected again, then redo: the edit lands on pattern 3.
        d.midiSwitch (4);
        d.settle();
        d.redo();
        EXPECT_EQ (d.p.activePattern.load(), 2);
        EXPECT_FLOAT_EQ (d.playback (2).attack, 150.0f);
        EXPECT_TRUE (d.playback (4) == five) << "redo put pattern 3's value onto pattern 5";
        EXPECT_FALSE (d.p.undoManager.canRedo());
    }
}

TEST (UndoHistory, APressBeforeTheTimersTickKeepsTheEditsWorkInItsOwnStep)
{
    // A GLOBAL threshold turn asks the timer to re-slice every pattern; the
    // next press (here UNDO) comes before the timer's tick.
    for (const bool global : { false, true })
    {
        SCOPED_TRACE (global ? "GLOBAL" : "PER PAD");
        Desk d;
        d.p.editScopeGlobal = global;
        const auto patterns = [&d] { return d.p.encodeSceneParams() + "|" + d.p.encodeSceneSlices() + "|" + d.p.encodePatterns(); };
        const auto before = patterns();

        d.turnKnob ("threshold", 0.7f);
        d.undo();
        EXPECT_EQ (patterns(), before) << "every pattern the edit reached comes back";
        ASSERT_TRUE (d.p.undoManager.canRedo()) << "the edit's late snapshots must not end the redo history";

        d.redo();
        const auto edited = patterns();
        EXPECT_NE (edited, before);
        d.undo();
        EXPECT_EQ (patterns(), before);
        d.redo();
        EXPECT_EQ (patterns(), edited);
    }
}

TEST (UndoHistory, ARestoreLeavesTheHistoryEmpty)
{
    // A state whose host parameters differ from its active pattern's settings.
    juce::MemoryBlock state;
    {
        Desk author;
        author.p.activePattern = 9;
        author.p.getStateInformation (state);
    }

    enum class Before { fresh, used, globalSlicingEditPending };
    for (const auto before : { Before::fresh, Before::used, Before::globalSlicingEditPending })
    {
        SCOPED_TRACE (before == Before::fresh ? "into a fresh instance"
                      : before == Before::used ? "into a used instance"
                                               : "right after a GLOBAL threshold edit the timer has not taken yet");
        Desk d;
        if (before == Before::used)
        {
            d.turnKnob ("release", 300.0f);
            d.clickPad (4);
            d.settle();
            ASSERT_TRUE (d.p.undoManager.canUndo());
        }
        else if (before == Before::globalSlicingEditPending)
        {
            // The spread's per-pattern settings wait for the timer's tick,
            // which comes only after the restore.
            d.p.editScopeGlobal = true;
            d.turnKnob ("threshold", 0.7f);
        }

        d.p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (d.p.apvts.getRawParameterValue ("pitch")->load(), d.onGrid ("pitch", 3.0f));

        // Longer than the parameter tree's slowest flush.
        runMessageLoopFor (600);
        d.settle();
        EXPECT_FALSE (d.p.undoManager.canUndo());
        EXPECT_FALSE (d.p.undoManager.canRedo());
    }
}
