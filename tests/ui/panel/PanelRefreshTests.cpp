// The panel's 33 ms refresh: what it shows of the engine, and that it writes
// only what differs, with no notification and no repaint when idle.
#include "FlowsTestSupport.h"

#include "engine/UndoActions.h"
#include "support/OfflineHost.h"
#include "support/ProcessorAccess.h"
#include "ui/DalkoPalette.h"

using namespace dalko::test;

namespace
{
    /** A processor with a loaded beat loop, its editor, and an offline host
        to send it MIDI through processBlock. */
    struct PanelFlowRefreshLoaded : ::testing::Test
    {
        // Only the toggles and selectors that a refresh sets get a counting handler. Each replaces
        // whatever handler the panel installed, so a test that needs a real click on one of them
        // can't use this fixture.
        PanelFlowRefreshLoaded()
        {
            // EXPECT, because GoogleTest's ASSERT macros return from the function and don't
            // compile in a constructor. A failed load is reported, but the test body still runs.
            EXPECT_EQ (rig.processor.loadFile (writeBeatLoop (folder, "beat.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);

            // Pads, locks, PLAY and EDIT must never run a handler from a refresh.
            for (auto& pad : panel.padButtons)   pad.onClick = [this] { ++clicks; };
            for (auto& lock : panel.lockButtons) lock.onClick = [this] { ++clicks; };
            panel.playButton.onClick = [this] { ++clicks; };
            panel.editScopeButton.onClick = [this] { ++clicks; };
            panel.gridDivSelector.onStepChange = [this] (int) { ++clicks; };
            panel.snapDivSelector.onStepChange = [this] (int) { ++clicks; };
        }

        // Renders 512 samples, so event positions must lie in 0..511. An empty list still runs the
        // engine, which is how a test lets it take up a request flag.
        void sendMidi (std::vector<TimedMidi> midi)
        {
            host.render (512, { 512 }, midi);
        }

        juce::String header() const { return panel.patternsLabel.getText(); }
        juce::Colour headerColour() const { return panel.patternsLabel.findColour (juce::Label::textColourId); }

        // Declaration order matters: panel and host refer into rig, so rig comes before them.
        // Destruction runs backwards: the host goes before the processor it drives, and the folder
        // with the loop file goes last.
        TempFolder folder;
        EditorRig rig;
        DalkoEditorContent& panel = rig.panel();
        OfflineHost host { rig.processor, 44100.0, 2, 512 };
        int clicks = 0;
    };

    // Packs the lit pads into one number, bit k for pad k, so a single comparison also proves that
    // the other eleven are off. Pad index 6 alone gives 64; with index 0 still lit it would be 65.
    int onPads (DalkoEditorContent& panel)
    {
        int mask = 0;
        for (int k = 0; k < 12; ++k)
            if (panel.padButtons[(size_t) k].getToggleState())
                mask |= 1 << k;
        return mask;
    }
}

// The loop is loaded before the editor exists, so the slicing version does not move between
// opening and the first tick. A refresh that waited for a version change would leave the view
// empty.
TEST (PanelFlowRefresh, FirstTickHandsOverTheOverviewThoughTheVersionStayed)
{
    TempFolder folder;
    EditorRig rig (false);
    ASSERT_EQ (rig.processor.loadFile (writeBeatLoop (folder, "beat.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    const int version = rig.processor.slicingVersion.load();

    rig.open();
    auto& view = rig.panel().waveform;
    EXPECT_FALSE (showsWaveformColumns (render (view))) << "nothing is shown before the first tick";
    EXPECT_EQ (DalkoEditorFlowsTestAccess::timerInterval (rig.panel()), 33);

    rig.tick();
    // The tick has only displayed the slicing: an unchanged version shows that it did not cause a
    // new one.
    EXPECT_EQ (rig.processor.slicingVersion.load(), version);

    const auto image = render (view);
    savePng (image, "flows-waveform-first-tick");
    EXPECT_TRUE (showsWaveformColumns (image));

    const auto starts = sliceStartsOf (rig.processor, 0);
    ASSERT_EQ (starts.size(), 4u);
    const auto shown = markerColumnsShown (image);
    ASSERT_EQ (shown.size(), starts.size());
    // The loop's 88200 samples span the view's width, and the half pixel turns an edge position
    // into a column index. In a view 800 wide, a start at 44100 is expected at 399.5, so columns
    // 399 and 400 both pass. A start at 0 is expected at -0.5, which column 0 meets.
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR (shown[i], (double) starts[i] / 88200.0 * view.getWidth() - 0.5, 1.0) << "marker " << i;
}

TEST (PanelFlowRefresh, FileLineAndMissingStateFollowTheEngineWithinOneTick)
{
    TempFolder folder;
    EditorRig rig;
    auto& panel = rig.panel();
    // The pointer is fetched once and used after each load below, so the view has to show and hide
    // this one button rather than create it anew.
    auto* relocate = relocateButtonOf (panel.waveform);
    ASSERT_NE (relocate, nullptr);

    rig.tick();
    EXPECT_EQ (panel.fileLabel.getText(), "no loop loaded");
    EXPECT_FALSE (relocate->isVisible());

    ASSERT_EQ (rig.processor.loadFile (folder.file ("gone.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::missing);
    rig.tick();
    EXPECT_EQ (panel.fileLabel.getText(), "MISSING: gone.wav");
    EXPECT_TRUE (relocate->isVisible());

    ASSERT_EQ (rig.processor.loadFile (writeBeatLoop (folder, "beat.wav"), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    rig.tick();
    EXPECT_EQ (panel.fileLabel.getText(), "beat.wav   |   4 slices");
    EXPECT_FALSE (relocate->isVisible());

    // One click at the start and nothing after: one slice, and still "slices".
    ASSERT_EQ (rig.processor.loadFile (writeBeatLoop (folder, "one.wav", 200000), DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // Checked before the tick, so that a loop sliced differently fails here and not as a wrong
    // label.
    ASSERT_EQ (rig.processor.uiSliceCount.load(), 1);
    rig.tick();
    EXPECT_EQ (panel.fileLabel.getText(), "one.wav   |   1 slices");

    // A missing name that was never saved: the line says so as it stands.
    rig.processor.sampleFileName = {};
    rig.processor.sampleMissing = true;
    rig.tick();
    EXPECT_EQ (panel.fileLabel.getText(), "MISSING: ");
}

// Notes 36 to 47 choose patterns 0 to 11. Note 42 gives pattern 6, mask 64 and the text "PAD 07".
// The list includes both ends and jumps up and down, and each note is released within its block,
// so the choice must outlast the key.
TEST_F (PanelFlowRefreshLoaded, MidiPatternNotesMoveThePadsAndTheHeaderWithinOneTick)
{
    rig.tick();
    EXPECT_EQ (onPads (panel), 1);
    EXPECT_EQ (header(), "PATTERNS - PAD 01");

    for (int note : { 42, 36, 47, 40, 45 })
    {
        const int pattern = note - 36;
        sendMidi ({ noteOn (0, note), noteOff (200, note) });
        // Stops here if the engine did not switch, so the checks after the tick judge the panel
        // alone.
        ASSERT_EQ (rig.processor.activePattern.load(), pattern);

        rig.tick();
        EXPECT_EQ (onPads (panel), 1 << pattern) << "note " << note;
        EXPECT_EQ (header(), "PATTERNS - PAD " + juce::String (pattern + 1).paddedLeft ('0', 2));
    }

    EXPECT_EQ (clicks, 0) << "no pad handler runs from a refresh";
}

// Note 35 lies just below the pattern notes. Its on and off go out in separate renders, so it is
// still held when the middle tick runs. The pad number must stay 07 throughout: muting does not
// change the pattern.
TEST_F (PanelFlowRefreshLoaded, TheStopNoteMutesTheHeaderWhileItIsHeld)
{
    sendMidi ({ noteOn (0, 42) });
    rig.tick();
    EXPECT_EQ (header(), "PATTERNS - PAD 07");
    EXPECT_EQ (headerColour(), dalkoSteel);

    sendMidi ({ noteOn (0, 35) });
    rig.tick();
    EXPECT_EQ (header(), "PATTERNS - PAD 07 - MUTED");
    EXPECT_EQ (headerColour(), dalkoSpark);

    sendMidi ({ noteOff (0, 35) });
    rig.tick();
    EXPECT_EQ (header(), "PATTERNS - PAD 07");
    EXPECT_EQ (headerColour(), dalkoSteel);
    EXPECT_EQ (clicks, 0);
}

TEST_F (PanelFlowRefreshLoaded, UndoAndRedoArrowsFollowTheHistory)
{
    auto& undo = rig.processor.undoManager;
    // Starts from an empty history, whatever the fixture's load left in it.
    undo.clearUndoHistory();
    rig.tick();
    EXPECT_FALSE (panel.undoButton.isEnabled());
    EXPECT_FALSE (panel.redoButton.isEnabled());

    undo.beginNewTransaction();
    // The undo manager takes ownership of the action and keeps it only if its perform succeeds. It
    // is alone in its transaction, so one undo empties the history.
    undo.perform (new PadJumpAction (rig.processor, 3));
    rig.tick();
    EXPECT_TRUE (panel.undoButton.isEnabled());
    EXPECT_FALSE (panel.redoButton.isEnabled());

    undo.undo();
    rig.tick();
    EXPECT_FALSE (panel.undoButton.isEnabled()) << "the history is empty again";
    EXPECT_TRUE (panel.redoButton.isEnabled());

    undo.redo();
    rig.tick();
    EXPECT_TRUE (panel.undoButton.isEnabled());
    EXPECT_FALSE (panel.redoButton.isEnabled()) << "nothing left to redo";
}

TEST_F (PanelFlowRefreshLoaded, AutomatedDivisionsMoveTheirSelectorsWithoutWritingBack)
{
    struct Case { const char* id; StepSlider& selector; };
    const Case cases[] = { { "gridDiv", panel.gridDivSelector }, { "snapDiv", panel.snapDivSelector } };

    for (const auto& c : cases)
    {
        auto* parameter = rig.processor.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);

        // Each choice differs from the one before, so the selector has to move again on every
        // later pass.
        for (int choice : { 4, 0, 5, 1, 3 })
        {
            // Parameters take normalised values: six choices, 0 to 5, are spread over 0..1, so
            // choice 4 is sent as 0.8.
            parameter->setValueNotifyingHost ((float) choice / 5.0f);   // as host automation does
            const auto value = parameter->getValue();

            // Created after the automated change, so that change is not counted and anything
            // recorded comes from the tick.
            ParameterNotifications notifications (rig.processor);
            rig.tick();

            EXPECT_EQ (c.selector.selectedIndex, choice) << c.id;
            EXPECT_TRUE (notifications.changed.empty()) << c.id << ": the refresh wrote a parameter";
            EXPECT_EQ (parameter->getValue(), value);
        }
    }

    EXPECT_EQ (clicks, 0) << "onStepChange never runs from a refresh";
}

TEST_F (PanelFlowRefreshLoaded, AttachedTogglesShowTheirWordsAndTheScopeFollowsTheEngine)
{
    struct Case { const char* id; juce::Button& button; const char* on; const char* off; };
    const Case cases[] = { { "sliceMode", panel.sliceModeButton, "GRID", "TRANSIENT" },
                           { "playMode", panel.playModeButton, "GATE", "LATCH" } };

    // On, off, on passes through both transitions whatever state the toggle starts in.
    for (const auto& c : cases)
        for (float value : { 1.0f, 0.0f, 1.0f })
        {
            setPlain (rig.processor, c.id, value);
            rig.tick();
            EXPECT_EQ (c.button.getToggleState(), value > 0.5f) << c.id;
            EXPECT_EQ (c.button.getButtonText(), value > 0.5f ? c.on : c.off) << c.id;
        }

    for (bool global : { true, false })
    {
        // The scope is a plain field of the processor, set here with no notification, so the
        // button can learn of it only from the tick.
        rig.processor.editScopeGlobal = global;
        rig.tick();
        EXPECT_EQ (panel.editScopeButton.getToggleState(), global);
        EXPECT_EQ (panel.editScopeButton.getButtonText(), global ? "GLOBAL" : "PER PAD");
    }

    EXPECT_EQ (clicks, 0);
}

TEST_F (PanelFlowRefreshLoaded, PlayShowsTheEnginesFreeRunState)
{
    rig.tick();
    EXPECT_FALSE (panel.playButton.getToggleState());
    EXPECT_EQ (panel.playButton.getButtonText(), "PLAY");

    // A click flips the toggle at once; until the engine runs free the
    // refresh shows it as it is.
    panel.playButton.setToggleState (true, juce::dontSendNotification);
    rig.tick();
    EXPECT_FALSE (panel.playButton.getToggleState());
    EXPECT_EQ (panel.playButton.getButtonText(), "PLAY");

    rig.processor.freeRunRequest = true;   // no host transport: the pattern runs free
    // The request alone is not enough: the engine has to process audio before freeRunRunning
    // changes, and the button is checked against that state.
    sendMidi ({});
    ASSERT_TRUE (rig.processor.freeRunRunning.load());
    rig.tick();
    EXPECT_TRUE (panel.playButton.getToggleState());
    EXPECT_EQ (panel.playButton.getButtonText(), "STOP");

    rig.processor.freeRunRequest = false;
    sendMidi ({});
    ASSERT_FALSE (rig.processor.freeRunRunning.load());
    rig.tick();
    EXPECT_FALSE (panel.playButton.getToggleState());
    EXPECT_EQ (panel.playButton.getButtonText(), "PLAY");
    EXPECT_EQ (clicks, 0);
}

TEST_F (PanelFlowRefreshLoaded, TheTempoLineShowsTheHostTempoWithOneDecimal)
{
    // The first entry spells out the pair type so that the braced ones after it can convert to it.
    // The values test rounding, not truncation: 87.96 must read 88.0, while 200.04 stays at 200.0.
    for (auto [bpm, text] : { std::pair<double, const char*> { 120.0, "120.0 BPM" }, { 133.333, "133.3 BPM" },
                              { 87.96, "88.0 BPM" }, { 200.04, "200.0 BPM" } })
    {
        rig.processor.hostBpm = bpm;
        rig.tick();
        EXPECT_EQ (panel.tempoLabel.getText(), text);
    }
}

TEST_F (PanelFlowRefreshLoaded, AnIdleTickRepaintsNothingAndAChangeRepaintsOnlyItsControl)
{
    sendMidi ({ noteOn (0, 38) });
    // Two ticks let the panel catch up with the load and the new pattern, so that what follows is
    // truly idle.
    rig.tick();
    rig.tick();

    {
        RepaintCounter repaints (panel);
        ParameterNotifications notifications (rig.processor);
        rig.tick();
        rig.tick();
        repaints.stop();
        // GoogleTest evaluates the streamed message only on failure, that is when the list is not
        // empty, so front() has an element to return.
        EXPECT_TRUE (repaints.repaints().empty()) << repaints.repaints().size() << " repaints, the first at "
                                                  << repaints.repaints().front().toString();
        EXPECT_TRUE (notifications.changed.empty());
    }

    struct Case { const char* what; std::function<void()> change; juce::Component& control; };
    auto& p = rig.processor;
    // The changes pile up on one panel, so each value must differ from what is already shown or
    // its case sees no repaint. The undo case, for one, needs the arrow still unlit. The slice
    // count is set without a new slicing version, so the waveform must stay untouched.
    const Case cases[] = {
        { "host tempo",      [&] { p.hostBpm = 96.5; },                     panel.tempoLabel },
        { "triggered slice", [&] { p.lastTriggeredSlice = 2; },             panel.waveform },
        { "lock 6",          [&] { p.padLocks[5] = true; },                 panel.lockButtons[5] },
        { "edit scope",      [&] { p.editScopeGlobal = true; },             panel.editScopeButton },
        { "slice count",     [&] { p.uiSliceCount = 9; },                   panel.fileLabel },
        { "undo history",    [&] { p.undoManager.perform (new SceneSnapshotAction (p, 0, {}, {}, {}, {})); }, panel.undoButton },
    };

    for (const auto& c : cases)
    {
        // Made before the counter starts, so only repaints caused by the tick are recorded.
        c.change();
        RepaintCounter repaints (panel);
        rig.tick();
        repaints.stop();

        EXPECT_FALSE (repaints.repaints().empty()) << c.what;
        // The whole area must lie inside the control, not merely touch it. A component's bounds
        // are relative to its parent, so this comparison suits controls placed directly on the
        // panel.
        for (const auto& area : repaints.repaints())
            EXPECT_TRUE (c.control.getBounds().contains (area)) << c.what << ": repainted " << area.toString()
                                                                 << " outside " << c.control.getBounds().toString();

        // A second tick with nothing new catches a refresh that writes the same value again each
        // time.
        RepaintCounter again (panel);
        rig.tick();
        again.stop();
        EXPECT_TRUE (again.repaints().empty()) << c.what << ": the tick after repainted again";
    }

    EXPECT_EQ (clicks, 0);
}
