// The undo history seen from the editor: gestures on the real window, pattern
// switches by pad and by MIDI through processBlock, and a restored project,
// checked against what the user did. The parameter tree writes pending values
// into its history on a timer of its own; the tests place those writes
// (flushParameterTree) where they can fall in real use.
#include "PadPanelHarness.h"

#include "support/MessageLoop.h"

#include <array>
#include <random>

using namespace dalko::test;

namespace
{
    /** The host parameters show the active pattern's settings. */
    ::testing::AssertionResult parametersShow (DalkoAudioProcessor& p, int pattern)
    {
        // The settings and the ids share one order: entry k of the vector is the value of
        // parameter ids[k]. A setting added to one list must be added at the same place in the
        // other.
        const auto expected = sceneSettings (p.scenes[(size_t) pattern]);
        const auto& ids = patternParameterIds();
        for (int k = 0; k < ids.size(); ++k)
            if (! sameSetting (p, ids[k], plain (p, ids[k]), expected[(size_t) k]))
                return ::testing::AssertionFailure() << "parameter " << ids[k] << " is " << plain (p, ids[k])
                                                     << ", pattern " << pattern + 1 << " holds " << expected[(size_t) k];
        return ::testing::AssertionSuccess();
    }

    // Writes straight into the pattern, past the host parameters and the undo history. If the
    // pattern is already being shown, the parameters stay stale until the next mirror. The other
    // seven settings keep their values.
    void giveOwnSettings (DalkoAudioProcessor& p, int pattern, float pitch, float release, float chance)
    {
        auto& s = p.scenes[(size_t) pattern];
        s.pitch = pitch;
        s.release = release;
        s.chance = chance;
    }
}

//==============================================================================
namespace
{
    // The two ways a pattern gets selected: a note handled in processBlock, or a click on the pad
    // in the editor. The click is also a mouse press, which can close an open gesture; the MIDI
    // note is not.
    enum class Switch { midi, pad };

    /** Where the parameter tree's own timer writes pending values into its
        history during the scenario (any combination may happen for real). */
    enum Flush
    {
        // Each point is a bit of its own, so they combine with |. For example afterMirror |
        // afterUndo is 6, and settle() then skips points 1 and 8.
        none        = 0,
        afterKnob   = 1,
        afterMirror = 2,
        afterUndo   = 4,
        afterRedo   = 8
    };

    /** The knob turned on pattern 3, pattern 5 selected, undo, redo. The tree
        is written at the points in `flushes`, by hand or, with realLoop, by
        running the message loop long enough for the tree's timer to fire. */
    void knobSwitchUndoRedo (Switch how, int flushes, bool realLoop)
    {
        PadPanelHarness h;
        auto& p = h.processor;
        ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
        // Patterns are counted from 0 here, so 2 and 4 are patterns 3 and 5. The values differ in
        // all three settings, so one written onto the other pattern shows up.
        giveOwnSettings (p, 2, 3.0f, 60.0f, 0.9f);
        giveOwnSettings (p, 4, -7.0f, 123.0f, 0.4f);

        const auto settle = [&] (int point)
        {
            if ((flushes & point) == 0)
                return;
            // The real loop also lets the other timers run, in whatever order they come due. The
            // flush by hand writes the tree and nothing else.
            if (realLoop)
                runMessageLoopFor (550);
            else
                h.flushParameterTree();
        };

        h.click (h.panel->padButtons[2]);
        // The tick mirrors the selected pattern into the host parameters. The drag has to start
        // from pattern 3's own values, not from those shown before.
        h.tickProcessor();
        ASSERT_TRUE (parametersShow (p, 2));
        // Both patterns are recorded before the gesture: three is what the undo must bring back,
        // five is what must hold throughout.
        const auto three = sceneSettings (h.scene (2));
        const auto five = sceneSettings (h.scene (4));

        h.dragKnob (h.panel->pitchKnob, 50);
        const auto turned = sceneSettings (h.scene (2));
        // Index 4 is the pitch. Without a real change the undo below would have nothing to prove.
        ASSERT_NE (turned[4], three[4]);
        settle (afterKnob);

        if (how == Switch::midi)
            h.midiSelect (4);
        else
            h.click (h.panel->padButtons[4]);
        // The selection itself takes effect at once in both cases; the host parameters follow at
        // the tick.
        ASSERT_EQ (p.activePattern.load(), 4);
        // Here the mirror overwrites the parameters with pattern 5's values. Those writes reach
        // the same tree as user edits, and must become neither a step of their own nor part of
        // pattern 3's.
        h.tickProcessor();
        EXPECT_TRUE (parametersShow (p, 4));
        settle (afterMirror);

        h.click (h.panel->undoButton);
        h.tickProcessor();
        settle (afterUndo);
        // The undo returns to the pattern the knob was turned on, although pattern 5 was selected
        // in between.
        EXPECT_EQ (p.activePattern.load(), 2);
        EXPECT_TRUE (settingsAre (p, 2, three));
        // Guards against the main danger: parameter values restored for pattern 3 being taken as
        // edits of the pattern that happens to be active.
        EXPECT_TRUE (settingsAre (p, 4, five));
        EXPECT_TRUE (parametersShow (p, 2));

        h.click (h.panel->redoButton);
        h.tickProcessor();
        settle (afterRedo);
        // Redo also ends on pattern 3. It repeats the gesture, not the selection of pattern 5 that
        // came after it.
        EXPECT_EQ (p.activePattern.load(), 2);
        EXPECT_TRUE (settingsAre (p, 2, turned));
        EXPECT_TRUE (settingsAre (p, 4, five));
        EXPECT_TRUE (parametersShow (p, 2));

        // Undo and redo again: the history did not change under them.
        h.click (h.panel->undoButton);
        h.tickProcessor();
        EXPECT_TRUE (settingsAre (p, 2, three));
        EXPECT_TRUE (settingsAre (p, 4, five));
        // One undo empties the history, so the selection, the mirror and the flushes added no
        // steps.
        EXPECT_FALSE (p.undoManager.canUndo());
    }
}

TEST (PanelUndoHistory, KnobOnPatternThreeThenPatternFiveThenUndo)
{
    struct Case { const char* what; Switch how; int flushes; };
    // The rows vary when the tree writes relative to the switch, since that decides whether the
    // drag's values or the mirrored ones are pending at the next press.
    const Case cases[] = {
        { "MIDI, tree written only at the presses",  Switch::midi, none },
        { "MIDI, tree written before the switch",    Switch::midi, afterKnob },
        { "MIDI, tree written after the mirror",     Switch::midi, afterMirror | afterUndo },
        { "MIDI, tree written everywhere",           Switch::midi, afterKnob | afterMirror | afterUndo | afterRedo },
        { "pad, tree written only at the presses",   Switch::pad,  none },
        { "pad, tree written after the mirror",      Switch::pad,  afterMirror | afterUndo | afterRedo },
    };

    for (const auto& c : cases)
    {
        // The checks sit in a shared function, so a failure needs the row's text to be told apart.
        // A failed ASSERT there leaves just that function, and the remaining rows still run.
        SCOPED_TRACE (c.what);
        knobSwitchUndoRedo (c.how, c.flushes, false);
    }
}

TEST (PanelUndoHistory, KnobOnPatternThreeThenMidiPatternFiveThenUndoWithTheRealTreeTimer)
{
    // The true makes settle() wait for the tree's own timer, which can then fire between any two
    // other timers and not just at the points chosen by hand.
    knobSwitchUndoRedo (Switch::midi, afterMirror | afterUndo, true);
}

TEST (PanelUndoHistory, KnobOnPatternThreeThenPadFiveThenUndoWithTheRealTreeTimer)
{
    knobSwitchUndoRedo (Switch::pad, afterMirror | afterUndo, true);
}

TEST (PanelUndoHistory, TwoKnobGesturesWithAMidiSwitchBetweenAreTwoStepsEachOnItsPattern)
{
    // The second press lands on a knob, whose attachment begins a transaction
    // of its own when the drag starts: the first gesture must be closed before.
    PadPanelHarness h;
    auto& p = h.processor;
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    giveOwnSettings (p, 2, 3.0f, 60.0f, 0.9f);
    giveOwnSettings (p, 4, -7.0f, 123.0f, 0.4f);

    h.click (h.panel->padButtons[2]);
    h.tickProcessor();
    const auto three = sceneSettings (h.scene (2));
    const auto five = sceneSettings (h.scene (4));

    // This gesture is still open when MIDI selects pattern 5. Closing it later must still file it
    // under pattern 3.
    h.dragKnob (h.panel->pitchKnob, 50);
    const auto threeTurned = sceneSettings (h.scene (2));
    h.midiSelect (4);
    h.tickProcessor();
    h.dragKnob (h.panel->releaseKnob, -30);
    h.tickProcessor();
    const auto fiveTurned = sceneSettings (h.scene (4));
    ASSERT_NE (fiveTurned, five);
    // The drag of the release knob belongs to pattern 5 and must not disturb what the first
    // gesture left on pattern 3.
    EXPECT_TRUE (settingsAre (p, 2, threeTurned));

    // One row is one arrow click and the state after it: the active pattern and the settings of
    // patterns 3 and 5. The rows depend on each other and must run in order.
    struct Expect { juce::Button* arrow; int active; std::vector<float> three, five; };
    // The first undo takes back the release on pattern 5 and stays there; the second moves to
    // pattern 3 and takes back the pitch. Redo then repeats the gestures oldest first, so the view
    // stays on 3 before it moves to 5.
    const Expect steps[] = {
        { &h.panel->undoButton, 4, threeTurned, five },
        { &h.panel->undoButton, 2, three,       five },
        { &h.panel->redoButton, 2, threeTurned, five },
        { &h.panel->redoButton, 4, threeTurned, fiveTurned },
    };

    for (const auto& e : steps)
    {
        SCOPED_TRACE (juce::String (e.arrow == &h.panel->undoButton ? "undo" : "redo") + " to pattern " + juce::String (e.active + 1));
        h.click (*e.arrow);
        h.tickProcessor();
        EXPECT_EQ (p.activePattern.load(), e.active);
        EXPECT_TRUE (settingsAre (p, 2, e.three));
        EXPECT_TRUE (settingsAre (p, 4, e.five));
        EXPECT_TRUE (parametersShow (p, e.active));
    }
}

TEST (PanelUndoHistory, AStepSelectorPressAfterAKnobGestureIsAStepOfItsOwn)
{
    // The selector moves on the press itself, before the panel hears of it.
    PadPanelHarness h;
    auto& p = h.processor;
    ASSERT_EQ (h.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    // With turned below, this gives the three states the two undos must pass through: pitch and
    // grid changed, pitch changed, nothing changed.
    const auto before = sceneSettings (h.scene (0));

    h.dragKnob (h.panel->pitchKnob, 40);
    const auto turned = sceneSettings (h.scene (0));

    auto& selector = h.panel->gridDivSelector;
    // Aims 4 pixels inside the right edge at half height, the part that moves the selector up. The
    // mouse works in editor coordinates, hence the conversion.
    h.mouse->click (h.editor->getLocalPoint (&selector, juce::Point<float> ((float) selector.getWidth() - 4.0f, (float) selector.getHeight() * 0.5f)));
    h.tickProcessor();
    // Proves that the click hit the selector. A miss would leave a single step, and the undos
    // below would fail for the wrong reason.
    ASSERT_EQ (h.scene (0).gridDiv.load(), 5);

    h.click (h.panel->undoButton);
    h.tickProcessor();
    // The first undo must take back the grid alone. If the press had joined the knob's gesture,
    // the pitch would be gone as well.
    EXPECT_TRUE (settingsAre (p, 0, turned));

    h.click (h.panel->undoButton);
    h.tickProcessor();
    EXPECT_TRUE (settingsAre (p, 0, before));
    // Two gestures, two undos, and nothing left: the press on the selector added no extra step.
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST (PanelUndoHistory, ARestoredProjectLeavesTheHistoryEmpty)
{
    // A project whose host parameters show other values than its active
    // pattern holds (automation written after the pattern was selected):
    // the restore mirrors pattern 2 over them.
    PadPanelHarness source;
    ASSERT_EQ (source.loadLoop(), DalkoAudioProcessor::LoadResult::loaded);
    giveOwnSettings (source.processor, 1, -5.0f, 400.0f, 0.3f);
    source.click (source.panel->padButtons[1]);
    // The tick brings the parameters in line with pattern 2, so the saved state is consistent
    // until the XML is changed below.
    source.tickProcessor();

    juce::MemoryBlock state;
    source.processor.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // Changes just the stored host parameters. The pattern keeps release 400 and pitch -5 in its
    // own part of the state, so the two now disagree: 77 against 400, and 9 against -5.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "release")
            param->setAttribute ("value", 77.0);
        if (param->getStringAttribute ("id") == "pitch")
            param->setAttribute ("value", 9.0);
    }
    state.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    PadPanelHarness h;
    h.processor.setStateInformation (state.getData(), (int) state.getSize());
    // A loop that could not be found would make this a different case, so the test stops here if
    // the file is gone.
    ASSERT_FALSE (h.processor.sampleMissing.load());
    // Gives the processor's and the tree's timers time to run. Values the restore left pending
    // would reach the history now and show as a step.
    runMessageLoopFor (1000);

    EXPECT_FALSE (h.processor.undoManager.canUndo());
    EXPECT_FALSE (h.processor.undoManager.canRedo());
    EXPECT_EQ (h.processor.activePattern.load(), 1);
    // The pattern's 400 wins over the parameter's 77.
    EXPECT_NEAR (h.scene (1).release.load(), 400.0f, 1e-3f);
    EXPECT_TRUE (parametersShow (h.processor, 1));

    // The first undo after opening the project changes nothing.
    const auto restored = sceneSettings (h.scene (1));
    // The press itself can also push pending values into the history, so an empty history before
    // the click is not proof enough.
    h.click (h.panel->undoButton);
    h.tickProcessor();
    EXPECT_TRUE (settingsAre (h.processor, 1, restored));
    EXPECT_TRUE (parametersShow (h.processor, 1));
}

//==============================================================================
namespace
{
    using Settings = std::array<std::array<float, 10>, 12>;

    /** What the user did, kept apart from the engine: each pattern's ten
        settings, the active pattern, the scope and the locks, and a linear
        history of the gestures that changed settings. */
    struct UserModel
    {
        // A step holds all twelve patterns before and after, because one edit in GLOBAL scope can
        // change several. pattern is the one that was active during the edit, where undo and redo
        // return to.
        struct Step { Settings before, after; int pattern; };

        Settings settings {};
        int active = 0;
        bool global = false;
        std::array<bool, 12> locks {};
        std::vector<Step> history;
        // The number of steps in effect, from 0 to history.size(). The step before it is the next
        // to undo, the step at it the next to redo.
        size_t position = 0;

        // Records one gesture that changed a value. The caller must leave out gestures without
        // effect, as the engine has no step for them.
        void edit (int parameterIndex, float value, bool spreads)
        {
            // before is copied here, ahead of any change; after is filled in once the spread is
            // done.
            Step step { settings, {}, active };
            settings[(size_t) active][(size_t) parameterIndex] = value;

            // A lock protects a pattern from the spread, not from its own edit. With pattern 3
            // active and pattern 5 locked, an edit in GLOBAL scope changes eleven patterns; if
            // pattern 3 is locked as well, it still changes.
            if (global && spreads)
                for (int i = 0; i < 12; ++i)
                    if (i != active && ! locks[(size_t) i])
                        settings[(size_t) i][(size_t) parameterIndex] = value;

            step.after = settings;
            // A new edit drops the steps that could have been redone. With three steps and
            // position 1, two are cut, the new one is added, and both the size and the position
            // become 2.
            history.resize (position);
            history.push_back (step);
            ++position;
        }

        void undo()
        {
            if (position == 0)
                return;
            // position moves down first, so the step read is the last one in effect. With position
            // 2 that is history[1].
            const auto& step = history[--position];
            settings = step.before;
            active = step.pattern;
        }

        void redo()
        {
            if (position == history.size())
                return;
            // Reads the step at position and moves up afterwards, the mirror image of undo().
            const auto& step = history[position++];
            settings = step.after;
            active = step.pattern;
        }
    };

    // One control of the walk. control fetches it from the editor at hand, toggle chooses a click
    // over a drag, and playback says whether an edit in GLOBAL scope spreads to the other
    // patterns.
    struct Knob
    {
        const char* id;
        juce::Component& (*control) (DalkoEditorContent&);
        bool toggle;
        bool playback;
    };

    // Eight of the ten settings; sliceMode and gridDiv are left out. The entries with toggle false
    // must be sliders, since the walk casts them to one.
    const Knob knobs[] = {
        { "pitch",         [] (DalkoEditorContent& c) -> juce::Component& { return c.pitchKnob; },           false, true },
        { "attack",        [] (DalkoEditorContent& c) -> juce::Component& { return c.attackKnob; },          false, true },
        { "release",       [] (DalkoEditorContent& c) -> juce::Component& { return c.releaseKnob; },         false, true },
        { "chance",        [] (DalkoEditorContent& c) -> juce::Component& { return c.chanceKnob; },          false, true },
        { "reverse",       [] (DalkoEditorContent& c) -> juce::Component& { return c.reverseButton; },       true,  true },
        { "pitchPreserve", [] (DalkoEditorContent& c) -> juce::Component& { return c.pitchPreserveButton; }, true,  true },
        { "threshold",     [] (DalkoEditorContent& c) -> juce::Component& { return c.thresholdKnob; },       false, false },
        { "bars",          [] (DalkoEditorContent& c) -> juce::Component& { return c.barsKnob; },            false, false },
    };

    // Applies random user actions to the editor and to a UserModel side by side and compares the
    // two after each. It stops at the first difference, because later ones would just follow from
    // it. The same seed repeats the same walk with the same standard library.
    void runUndoWalk (unsigned int seed, int numSteps)
    {
        PadPanelHarness h;
        auto& p = h.processor;
        ASSERT_EQ (h.loadLoop (8), DalkoAudioProcessor::LoadResult::loaded);

        // Twelve distinct starting points, shown once and written to the tree,
        // so the walk begins with an empty history.
        std::mt19937 rng (seed);
        // Pattern 1 gets pitch -6, release 20 and chance 1; pattern 12 gets pitch 5, release 185
        // and chance 0.45. No two patterns agree in any of the three, so a value on the wrong
        // pattern is noticed.
        for (int i = 0; i < 12; ++i)
            giveOwnSettings (p, i, (float) (i - 6), 20.0f + 15.0f * (float) i, 1.0f - 0.05f * (float) i);
        // No pattern has this index, so the tick has to mirror the active one, whose values were
        // just changed behind the parameters' back.
        p.lastMirroredPattern = -1;
        h.tickProcessor();
        // Must come before the history is cleared. Mirrored values still pending would be written
        // later and appear as a step the user never made.
        h.flushParameterTree();
        p.undoManager.clearUndoHistory();

        UserModel model;
        for (int i = 0; i < 12; ++i)
        {
            // The model starts from what the engine really holds, including the seven settings not
            // given above.
            const auto s = sceneSettings (h.scene (i));
            std::copy (s.begin(), s.end(), model.settings[(size_t) i].begin());
        }

        const auto& ids = patternParameterIds();
        // Returns a number from 0 to n - 1, so n must be at least 1.
        const auto pick = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); };
        // Every action and timer run so far, printed with a failure so that the way to it can be
        // followed.
        juce::String trail;

        // Compares the active pattern and all twelve patterns with the model. It returns a bool
        // because ASSERT macros need a void function and the walk has to stop from outside the
        // lambda.
        const auto check = [&] (const char* when) -> bool
        {
            if (p.activePattern.load() != model.active)
            {
                ADD_FAILURE() << when << ": pattern " << p.activePattern.load() + 1 << " is active, the user chose "
                              << model.active + 1 << "\nsteps: " << trail;
                return false;
            }

            for (int i = 0; i < 12; ++i)
            {
                const std::vector<float> expected (model.settings[(size_t) i].begin(), model.settings[(size_t) i].end());
                if (auto r = settingsAre (p, i, expected); ! r)
                {
                    ADD_FAILURE() << when << ": " << r.message() << "\nsteps: " << trail;
                    return false;
                }
            }
            return true;
        };

        for (int stepIndex = 0; stepIndex < numSteps; ++stepIndex)
        {
            // Out of 100 in PER PAD scope: 36 knobs, 12 pads, 12 MIDI selections, 5 scope changes,
            // 8 locks, 14 undos, 8 redos and 5 presses. In GLOBAL scope the locks, undos and redos
            // all become a return to PER PAD, which leaves 35 for the scope.
            const int kind = pick (100);
            juce::String what;

            if (kind < 36)
            {
                // A knob or toggle gesture; in GLOBAL scope only the playback
                // settings, whose spread to other patterns is undone with them.
                h.tickProcessor();
                const Knob* knob;
                do
                    knob = &knobs[pick ((int) std::size (knobs))];
                while (model.global && ! knob->playback);

                auto& control = knob->control (*h.panel);
                // The model's columns follow the order of ids, not that of the knobs table.
                const int k = ids.indexOf (knob->id);
                const float before = plain (p, knob->id);

                if (knob->toggle)
                {
                    h.click (control);
                }
                else
                {
                    // Drags towards the farther end, so a knob already at its limit still moves.
                    // At a normalised 0.9 it goes down by 24 to 63 pixels.
                    const bool up = p.apvts.getParameter (knob->id)->getValue() < 0.5f;
                    const int dy = 24 + pick (40);
                    h.dragKnob (static_cast<juce::Slider&> (control), up ? dy : -dy);
                }

                // The model takes the value the parameter ended on, since the distance of a drag
                // does not say how the control rounds it.
                const float value = plain (p, knob->id);
                what << knob->id << " " << before << "->" << value;
                // A short drag of bars, for instance, can end on the value it began with. That
                // makes no undo step, so the model must not count one either.
                if (! sameSetting (p, knob->id, before, value))
                    model.edit (k, value, knob->playback);

                // The processor's 33 ms timer runs before the user's next press.
                h.tickProcessor();
            }
            else if (kind < 48)
            {
                const int pad = pick (12);
                what << "pad " << pad + 1;
                h.click (h.panel->padButtons[(size_t) pad]);
                // Choosing a pattern, here or by MIDI, changes what is active but adds no step and
                // keeps the steps that can be redone.
                model.active = pad;
            }
            else if (kind < 60)
            {
                const int pad = pick (12);
                what << "MIDI " << pad + 1;
                h.midiSelect (pad);
                model.active = pad;
            }
            else if (kind < 65 || (kind < 95 && model.global))
            {
                // Undo and redo are taken in PER PAD scope: replayed in GLOBAL,
                // a step's values spread to every unlocked pattern of now.
                what << "scope";
                h.click (h.panel->editScopeButton);
                model.global = ! model.global;
            }
            else if (kind < 73)
            {
                const int pad = pick (12);
                what << "lock " << pad + 1;
                h.click (h.panel->lockButtons[(size_t) pad]);
                // Locks are not part of a step, so a later undo leaves them as they are.
                model.locks[(size_t) pad] = ! model.locks[(size_t) pad];
            }
            else if (kind < 87)
            {
                what << "undo";
                h.click (h.panel->undoButton);
                model.undo();
            }
            else if (kind < 95)
            {
                what << "redo";
                h.click (h.panel->redoButton);
                model.redo();
            }
            else
            {
                what << "press";
                // Closes any open gesture without changing a setting, so the model stays as it is.
                h.pressOnEmptyPanel();
            }

            // Added before the check, so that the failing action is the last one in the printed
            // trail.
            trail << what << "; ";
            if (! check (what.toRawUTF8()))
                return;

            // Whatever the timers do now must not change what the user made.
            switch (pick (8))
            {
                // In three cases of eight no timer runs, and the next action meets whatever is
                // still pending. The others run the processor's tick and the tree's write alone,
                // in both orders, or through the real loop.
                case 0: case 1: case 6: break;
                case 2: h.tickProcessor(); trail << "(tick) "; break;
                case 3: h.flushParameterTree(); trail << "(tree) "; break;
                case 4: h.tickProcessor(); h.flushParameterTree(); trail << "(tick, tree) "; break;
                case 5: h.flushParameterTree(); h.tickProcessor(); trail << "(tree, tick) "; break;
                default: runMessageLoopFor (25); trail << "(loop) "; break;
            }

            if (! check ("after the timers"))
                return;

            // After a selection the parameters follow at the tick, and the case drawn above may
            // not have run one. Without it parametersShow() could fail on a correct state.
            h.tickProcessor();
            if (! parametersShow (p, model.active))
            {
                ADD_FAILURE() << parametersShow (p, model.active).message() << "\nsteps: " << trail;
                return;
            }
        }

        // Reached when no step failed. The last tick must have left the mirror on the pattern the
        // user chose last.
        EXPECT_EQ (p.lastMirroredPattern, model.active);
    }
}

// Each seed is a test of its own, so it gets a fresh harness and a failure names the walk to
// repeat.
TEST (PanelUndoHistory, RandomWalkAcrossAllTwelvePatternsSeed1) { runUndoWalk (1u, 250); }
TEST (PanelUndoHistory, RandomWalkAcrossAllTwelvePatternsSeed2) { runUndoWalk (2u, 250); }
TEST (PanelUndoHistory, RandomWalkAcrossAllTwelvePatternsSeed3) { runUndoWalk (3u, 250); }
