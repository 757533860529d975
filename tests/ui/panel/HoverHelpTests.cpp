// Hover help: the text of every control and of the two header spots, the
// box's placement and flipping near the panel's edges, the small repaint
// areas, help on and off, and how the box looks.
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "ui/DalkoPalette.h"
#include "ui/panel/DalkoEditorContent.h"
#include "ui/widgets/WidgetTestSupport.h"

#include <cmath>

using namespace dalko::test;

namespace
{
    /** Takes the place of the overlay's (or panel's) image cache to see what
        is repainted; lets nothing through to a peer. */
    struct RepaintRecorder : juce::CachedComponentImage
    {
        // Paints nothing, so what the recorder sits on stays blank wherever JUCE paints it through
        // this image. A test that renders afterwards has to take the recorder out first.
        void paint (juce::Graphics&) override {}
        // Returning false makes JUCE stop there: the repaint goes on neither to the parent nor to
        // a peer. With recorders on both the overlay and the panel, the overlay's repaints are
        // therefore not counted a second time on the panel.
        bool invalidateAll() override { ++whole; return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return false; }
        void releaseResources() override {}

        // Needed right after installing too, since setCachedComponentImage itself repaints the
        // whole component and would leave whole at 1.
        void reset() { whole = 0; areas.clear(); }

        // Counts calls of repaint() without an area; repaints of a part go into areas instead, in
        // the component's own coordinates and in the order they came.
        int whole = 0;
        juce::Array<juce::Rectangle<int>> areas;
    };

    // GoogleTest builds a new fixture for each test, so every test starts with a panel of its own,
    // help switched on and the mouse not yet moved. The panel is made straight from the processor,
    // without an editor window around it.
    struct PanelHelp : ::testing::Test
    {
        PanelHelp()
        {
            panel.setVisible (true); // repaints reach only visible components
            setHelp (true);
        }

        /** The "?" button clicked into the given state. */
        void setHelp (bool on)
        {
            // The state changes silently and the handler is then called by hand, so it runs
            // exactly once, before setHelp returns, with the new toggle state already set.
            panel.helpButton.setToggleState (on, juce::dontSendNotification);
            panel.helpButton.onClick();
        }

        /** A mouse move over c at a point given in the panel's coordinates, as
            the panel's mouse listener hears it. */
        void hover (juce::Component& c, juce::Point<int> panelPoint)
        {
            // The listener is called directly, with no hit test, so the point may lie far outside
            // c. The placement tests rely on this: they hover one button at 300, 200 or in the
            // panel's corner, wherever that button really is. The event carries the point in c's
            // coordinates, as a real one would.
            const auto local = c.getLocalPoint (&panel, panelPoint).toFloat();
            panel.helpListener.mouseMove (mouseEventAt (c, local));
        }

        // getBounds() is relative to the parent, so this form is right only for direct children of
        // the panel. For anything nested deeper, convert the point and use the form above.
        void hover (juce::Component& c) { hover (c, c.getBounds().getCentre()); }

        // The event's position is just c's origin; what counts is that an exit arrives for c.
        void leave (juce::Component& c) { panel.helpListener.mouseExit (mouseEventAt (c, {})); }

        juce::String shownText() const { return panel.currentHelpText; }
        // Empty when no box is shown. The tests compare it directly with pointer positions in the
        // panel, which works because the overlay shares the panel's origin.
        juce::Rectangle<int> shownBox() const { return panel.helpOverlay.tooltipBox; }

        /** Installs a repaint recorder on c, owned by c. */
        static RepaintRecorder& record (juce::Component& c)
        {
            // The component takes ownership, so the returned reference is good only until another
            // image, or nullptr, is set on the component or the component is destroyed.
            auto* recorder = new RepaintRecorder();
            c.setCachedComponentImage (recorder);
            recorder->reset();
            return *recorder;
        }

        // Must stay declared before the panel: the panel is built from the processor, and members
        // are destroyed in reverse order, so the panel goes first.
        DalkoAudioProcessor processor;
        DalkoEditorContent panel { processor };
    };

    // Expected texts are spelled out here instead of being read from the panel, so any change of
    // wording there must be repeated here on purpose.
    const juce::String padText = "Pattern pad - click to arm this pattern for playback, or trigger it over MIDI (36-47).";
    const juce::String lockText = "Lock - protects this pattern's arrangement from SHUFFLE and RANDOMIZE, and protects the whole pad from GLOBAL-scope edits. Does not block a direct PER PAD edit made while this pad is active.";
    const juce::String titleText = "DALKO - beat-slicer sampler. The spark K marks the cut.";
    const juce::String makerText = "Part of the PRAVIK plugin family.";
}

TEST_F (PanelHelp, EveryControlShowsItsOwnText)
{
    auto& q = panel;
    // Holds pointers to the panel's own members, so a failure can report the bounds of the very
    // control that was hovered.
    const std::vector<std::pair<juce::Component*, juce::String>> table = {
        { &q.patternsLabel,   "PATTERNS - twelve independently triggerable slice sequences, playable live over MIDI 36-47 or from the pads below." },
        { &q.presetBox,       "Load a saved preset - click to open the list. Presets store the parameters, all twelve patterns with their settings and slices, and the loop's path." },
        { &q.saveButton,      "Save the current settings as a preset." },
        { &q.deleteButton,    "Delete the selected preset." },
        { &q.tempoLabel,      "Host tempo, read live - the tempo every pattern steps at, PLAY's free run included." },
        { &q.helpButton,      "Toggle hover-help - while active, hovering any control shows a description here." },
        { &q.undoButton,      "Undo the last edit (in-plugin - independent of host undo, so it also covers preset loads). Covers knob moves, marker edits, pastes, clears, shuffles and pad changes." },
        { &q.redoButton,      "Redo the last undone edit." },
        { &q.waveform,        "The loaded loop, sliced. Drag a marker to move a slice; double-click a marker to delete it; double-click empty space to add a new cut. Drop an audio file anywhere on this view to load it." },
        { &q.loadButton,      "Load a drum loop from disk (.wav / .bwf / .aiff / .aif / .flac / .ogg)." },
        { &q.auditionButton,  "Audition the raw, unaltered loaded file." },
        { &q.playButton,      "Free-run audition - plays the active pattern, sliced, looping at the host's tempo (HOST SYNC stretches the slices to it), independent of the host transport. With SEQ on, yields to the host at the next loop cycle if the transport starts." },
        { &q.fileLabel,       "The loaded file's name and its current slice count." },
        { &q.playModeButton,  "MODE - LATCH: pattern pads select the active pattern, played back phase-locked to the bar. GATE: pattern pads (36-47) are a hard on/off gate - note-on starts the pattern from step 0 at the note, note-off cuts it." },
        { &q.playModeLabel,   "MODE - LATCH or GATE (see the toggle button)." },
        { &q.editScopeButton, "EDIT - PER PAD: knob and slice edits affect only the active pad. GLOBAL: broadcasts edits to every unlocked pad at once (including re-slicing all of them together). Switching to GLOBAL does nothing by itself - only touching a control broadcasts. LOCK a pad to protect it from GLOBAL edits." },
        { &q.editScopeLabel,  "EDIT - PER PAD or GLOBAL scope (see the toggle button)." },
        { &q.gainKnob,        "GAIN - output level trim, in dB." },
        { &q.gainLabel,       "GAIN - output level trim, in dB." },
        { &q.pitchKnob,       "PITCH - pitch shift applied to every slice of the pattern, in semitones." },
        { &q.pitchLabel,      "PITCH - pitch shift applied to every slice of the pattern, in semitones." },
        { &q.attackKnob,      "ATTACK - fade-in time at the start of each triggered slice." },
        { &q.attackLabel,     "ATTACK - fade-in time at the start of each triggered slice." },
        { &q.releaseKnob,     "RELEASE - fade-out time as a slice ends or is cut off by the next trigger." },
        { &q.releaseLabel,    "RELEASE - fade-out time as a slice ends or is cut off by the next trigger." },
        { &q.thresholdKnob,   "THRESHOLD - transient-detection sensitivity in TRANSIENT slice mode. Lower catches more, softer hits; higher keeps only the strong ones." },
        { &q.thresholdLabel,  "THRESHOLD - transient-detection sensitivity in TRANSIENT slice mode. Lower catches more, softer hits; higher keeps only the strong ones." },
        { &q.barsKnob,        "BARS - how many bars of host tempo the loaded loop is assumed to span, for tempo and grid-slicing math." },
        { &q.barsLabel,       "BARS - how many bars of host tempo the loaded loop is assumed to span, for tempo and grid-slicing math." },
        { &q.chanceKnob,      "CHANCE - probability that a triggered slice actually plays - below 100% some triggers go silent, for a human, non-mechanical feel." },
        { &q.chanceLabel,     "CHANCE - probability that a triggered slice actually plays - below 100% some triggers go silent, for a human, non-mechanical feel." },
        { &q.sliceModeButton, "SLICE MODE - TRANSIENT detects hits automatically (see THRESHOLD); GRID cuts the loop into equal divisions instead (see GRID DIV)." },
        { &q.gridDivLabel,    "GRID DIV - the note division used to cut the loop when SLICE MODE is GRID." },
        { &q.gridDivSelector, "GRID DIV - the note division used to cut the loop when SLICE MODE is GRID." },
        { &q.snapGridButton,  "SNAP GRID - while dragging or adding a slice marker, snap it to the musical grid (SNAP DIV) instead of the nearest zero-crossing." },
        { &q.snapDivLabel,    "SNAP DIV - the grid division slice edits snap to when SNAP GRID is on." },
        { &q.snapDivSelector, "SNAP DIV - the grid division slice edits snap to when SNAP GRID is on." },
        { &q.pitchPreserveButton, "PITCH PRESERVE - keep each slice's original duration when PITCH is shifted, instead of letting pitch change speed it up or slow it down." },
        { &q.reverseButton,   "REVERSE - play every slice backward." },
        { &q.hostSyncButton,  "HOST SYNC - lock the loop's playback tempo to the host, instead of its own derived BPM." },
        { &q.shuffleButton,   "SHUFFLE - reorders the current pattern's slices into a new arrangement. Locked pads are left untouched." },
        { &q.randomizeButton, "RANDOMIZE - generates a fresh random arrangement of the active pattern, with rests and repeats. Locked pads are left untouched." },
        { &q.seqButton,       "SEQ - when on, the active pattern plays back automatically in time; when off, only MIDI-triggered slices and PLAY's free run sound." },
    };
    // These 43 entries plus twelve pads and twelve locks make up the 67 texts checked at the end
    // of the test.
    ASSERT_EQ (table.size(), 43u);

    for (const auto& [control, text] : table)
    {
        // No exit is sent between controls, so each hover also shows that a new text replaces the
        // one before it.
        hover (*control);
        EXPECT_EQ (shownText(), text) << "over the control at " << control->getBounds().toString();
        EXPECT_FALSE (shownBox().isEmpty());
    }

    // Every pad and every lock, whatever its number, shows the same text.
    for (size_t i = 0; i < 12; ++i)
    {
        hover (q.padButtons[i]);
        EXPECT_EQ (shownText(), padText) << "pad " << i + 1;
        hover (q.lockButtons[i]);
        EXPECT_EQ (shownText(), lockText) << "lock " << i + 1;
    }

    // Closes the gap the loops leave: a component given a help text but not listed above would
    // pass them unnoticed, yet it raises this count.
    EXPECT_EQ (q.helpTexts.size(), 67u) << "no other component has a text";
}

TEST_F (PanelHelp, PartsOfAControlShowTheControlsText)
{
    // Finds the first direct child of a given type, or nullptr. The second argument is never read:
    // a null pointer cast to the wanted type lets the generic lambda deduce that type.
    const auto childOfType = [] (juce::Component& parent, auto* typeTag) -> juce::Component*
    {
        using Type = std::remove_pointer_t<decltype (typeTag)>;
        for (auto* child : parent.getChildren())
            if (dynamic_cast<Type*> (child) != nullptr)
                return child;
        return nullptr;
    };

    auto* knobTextBox = childOfType (panel.gainKnob, (juce::Label*) nullptr);
    ASSERT_NE (knobTextBox, nullptr);
    // The text box is a child of the knob, so its centre is converted to panel coordinates first.
    // Its text has to come from the knob around it, as the label has no entry of its own.
    hover (*knobTextBox, panel.getLocalPoint (knobTextBox, knobTextBox->getLocalBounds().getCentre()));
    EXPECT_EQ (shownText(), "GAIN - output level trim, in dB.");

    hover (panel.gainLabel);
    EXPECT_EQ (shownText(), "GAIN - output level trim, in dB.") << "a knob and its title share a text";

    // A JUCE combo box shows its current choice in a child label, and that label is what lies
    // under the pointer over most of the box.
    auto* boxLabel = childOfType (panel.presetBox, (juce::Label*) nullptr);
    ASSERT_NE (boxLabel, nullptr);
    hover (*boxLabel, panel.getLocalPoint (boxLabel, juce::Point<int> (5, 5)));
    EXPECT_TRUE (shownText().startsWith ("Load a saved preset"));

    auto* relocate = childOfType (panel.waveform, (juce::Button*) nullptr);
    ASSERT_NE (relocate, nullptr);
    hover (*relocate, panel.getLocalPoint (relocate, juce::Point<int> (1, 1)));
    EXPECT_TRUE (shownText().startsWith ("The loaded loop, sliced."));
}

TEST_F (PanelHelp, HeaderSpotsSpeakOnlyForThePanelItself)
{
    const int w = panel.getWidth();
    // Points are in panel coordinates and probe both sides of each border. The left spot covers x
    // 0 to 115 and y 0 to 43, so 115, 43 is inside while 116, 20 and 60, 44 are not. The right
    // spot takes the last 90 units of the width, from w - 90 to w - 1, at the same height.
    struct Case { juce::Point<int> p; juce::String text; };
    const Case cases[] = {
        { { 0, 0 }, titleText },       { { 115, 43 }, titleText },  { { 60, 20 }, titleText },
        { { 116, 20 }, "" },           { { 60, 44 }, "" },
        { { w - 90, 0 }, makerText },  { { w - 1, 43 }, makerText }, { { w - 91, 20 }, "" },
        { { w - 40, 44 }, "" },        { { 400, 300 }, "" },         { { 480, 20 }, "" },
    };

    for (const auto& c : cases)
    {
        hover (panel, c.p);
        EXPECT_EQ (shownText(), c.text) << c.p.toString();
        // The box must be there exactly when there is a text. Since the cases follow one another
        // without an exit, an empty case after a hit also proves that the old box is cleared.
        EXPECT_EQ (shownBox().isEmpty(), c.text.isEmpty()) << c.p.toString();
    }

    // The table is not consulted for the panel, and the spots are not
    // consulted for a control lying over them.
    hover (panel.helpButton, { w - 175, 20 });
    EXPECT_TRUE (shownText().startsWith ("Toggle hover-help"));
}

TEST_F (PanelHelp, TheBoxFlipsAwayFromTheRightAndBottomEdges)
{
    const int w = panel.getWidth();
    const int h = panel.getHeight();
    auto& control = panel.editScopeButton; // a long text, wrapped to several lines

    hover (control, { 300, 200 });
    const auto box = shownBox();
    // The box normally sits 16 units right of the pointer and 20 below it: 300 + 16 and 200 + 20.
    EXPECT_EQ (box.getPosition(), juce::Point<int> (316, 220)) << "right of and below the pointer";
    // The 18 is a margin of 9 units on each side. The layout's size is fractional and is rounded
    // up so that the last glyph or line still fits.
    EXPECT_EQ (box.getWidth(), (int) std::ceil (panel.helpLayout.getWidth()) + 18);
    EXPECT_EQ (box.getHeight(), (int) std::ceil (panel.helpLayout.getHeight()) + 18);
    // The text wraps at 280 units, so however long it is, only the height grows.
    EXPECT_LE (box.getWidth(), 280 + 18);
    EXPECT_GT (box.getHeight(), 60) << "several lines";

    hover (control, { w - 10, 200 });
    EXPECT_EQ (shownBox().getRight(), w - 10 - 16) << "left of the pointer near the right edge";
    // Each axis flips on its own: here the box has moved to the left but still hangs 20 units
    // below the pointer.
    EXPECT_EQ (shownBox().getY(), 220);

    hover (control, { 300, h - 10 });
    EXPECT_EQ (shownBox().getX(), 316);
    EXPECT_EQ (shownBox().getBottom(), h - 10 - 20) << "above the pointer near the bottom";

    hover (control, { w - 10, h - 10 });
    EXPECT_EQ (shownBox().getRight(), w - 26);
    EXPECT_EQ (shownBox().getBottom(), h - 30) << "both in the corner";
    savePng (render (panel), "panel-help-box-corner");

    // Just fitting: the box may reach 4 units from the edge.
    const int bw = box.getWidth();
    // Works back from the limit. With w = 1000 and bw = 200, say, the pointer at 780 puts the box
    // at 796 to 996, which just fits. One unit further it would end at 997, so it flips and ends
    // at 781 - 16 = 765.
    hover (control, { w - 4 - bw - 16, 200 });
    EXPECT_EQ (shownBox().getRight(), w - 4);
    hover (control, { w - 4 - bw - 15, 200 });
    EXPECT_EQ (shownBox().getRight(), w - 4 - bw - 15 - 16);

    // A panel too small for the box either way pins it at 4 units.
    panel.setSize (200, 150);
    hover (control, { 100, 75 });
    // From the pointer at 100, 75 there is room on neither side: to the right the box would end at
    // 116 + bw, to the left it would start at 84 - bw. Its height of over 60 rules out both below,
    // starting at 95, and above, ending at 55.
    EXPECT_EQ (shownBox().getPosition(), juce::Point<int> (4, 4));
    EXPECT_EQ (shownBox().getWidth(), bw) << "and lets it run past the edge";
}

TEST_F (PanelHelp, RepaintsCoverOnlyTheOldAndNewBox)
{
    auto& overlay = record (panel.helpOverlay);
    auto& whole = record (panel);

    hover (panel.saveButton, { 370, 20 });
    const auto first = shownBox();
    // An assertion rather than an expectation, because areas[0] means nothing unless exactly one
    // repaint was recorded.
    ASSERT_EQ (overlay.areas.size(), 1);
    // Two spare units on each side of the box are repainted with it. Nothing was shown before, so
    // there is no old box to include.
    EXPECT_EQ (overlay.areas[0], first.expanded (2));

    overlay.reset();
    hover (panel.saveButton, { 374, 22 });
    const auto second = shownBox();
    EXPECT_EQ (second, first.translated (4, 2)) << "the same text moves with the pointer";
    ASSERT_EQ (overlay.areas.size(), 1);
    // Old and new box are joined into one repaint. The pointer moved by 4 and 2, so the area is
    // the box's width plus 4 + 4 and its height plus 2 + 4.
    EXPECT_EQ (overlay.areas[0], first.getUnion (second).expanded (2));

    overlay.reset();
    hover (panel.saveButton, { 374, 22 });
    EXPECT_TRUE (overlay.areas.isEmpty()) << "no change, no repaint";
    EXPECT_EQ (overlay.whole, 0);

    // Leaving the control hides the box: only its own area is repainted.
    overlay.reset();
    leave (panel.saveButton);
    EXPECT_TRUE (shownBox().isEmpty());
    ASSERT_EQ (overlay.areas.size(), 1);
    EXPECT_EQ (overlay.areas[0], second.expanded (2));

    // Checked before the panel is resized below, so that only mouse moves can have added to the
    // count.
    EXPECT_EQ (whole.whole, 0) << "moves never repaint the whole panel";
    EXPECT_EQ (overlay.whole, 0);

    // A box running past the panel's edges is repainted only inside them.
    panel.setSize (200, 150);
    // Drops whatever the resize itself recorded, leaving just the hover to be counted.
    overlay.reset();
    hover (panel.editScopeButton, { 100, 75 });
    ASSERT_EQ (shownBox().getPosition(), juce::Point<int> (4, 4));
    ASSERT_EQ (overlay.areas.size(), 1);
    EXPECT_GT (shownBox().getRight(), 200);
    // Expanded by 2, the box starts at 2, 2; as it runs past x 200, the repainted strip is cut
    // there and is 198 units wide.
    EXPECT_EQ (overlay.areas[0], shownBox().expanded (2).getIntersection ({ 0, 0, 200, 150 }));


    // Setting nullptr deletes the recorders, so overlay and whole dangle from here on.
    panel.setCachedComponentImage (nullptr);
    panel.helpOverlay.setCachedComponentImage (nullptr);
}

TEST_F (PanelHelp, HelpOffRemovesTheBoxAtOnceAndOnShowsNothingUntilAMove)
{
    hover (panel.reverseButton);
    // Kept in a copy because switching help off empties the real box, while its place is still
    // needed for the repaint check and for the pixel check at the end.
    const auto box = shownBox();
    ASSERT_FALSE (box.isEmpty());

    // Installed only once the box is up, so the repaint that first showed it does not count.
    auto& overlay = record (panel.helpOverlay);
    auto& whole = record (panel);

    setHelp (false);
    EXPECT_FALSE (panel.helpMode);
    EXPECT_TRUE (shownBox().isEmpty());
    // The overlay must let go of the text layout along with the box, or it would keep pointing at
    // a text that is no longer shown.
    EXPECT_EQ (panel.helpOverlay.tooltipLayout, nullptr);
    EXPECT_EQ (shownText(), "");
    ASSERT_EQ (overlay.areas.size(), 1);
    EXPECT_EQ (overlay.areas[0], box.expanded (2));
    // Exactly one, and it is the panel's own repaint: the one for the old box stops at the
    // overlay's recorder.
    EXPECT_EQ (whole.whole, 1) << "switching repaints the whole panel";

    overlay.reset();
    hover (panel.reverseButton);
    EXPECT_TRUE (shownBox().isEmpty()) << "help off: moves show nothing";
    EXPECT_TRUE (overlay.areas.isEmpty());

    setHelp (true);
    EXPECT_TRUE (shownBox().isEmpty()) << "on again: nothing until the mouse moves";
    hover (panel.reverseButton);
    EXPECT_EQ (shownText(), "REVERSE - play every slice backward.");

    // Has to happen before the render below. With the recorder still in place the overlay would
    // paint nothing, and the last check would pass even if a box were left.
    panel.setCachedComponentImage (nullptr);
    panel.helpOverlay.setCachedComponentImage (nullptr);

    // Off, the panel draws no box at all.
    setHelp (false);
    const auto image = render (panel);
    // The pixel lies 3 units below the old box's top edge, between the outline and the text, where
    // a box would show its plain fill. With a tolerance of 0, only that exact colour counts as a
    // box.
    EXPECT_FALSE (pixelNear (image, box.getCentreX(), box.getY() + 3, dalkoBgPanel, 0));
}

// Real pointer events through the panel's desktop window reach the listener
// from nested children, and an exit hides the box until the next enter.
TEST_F (PanelHelp, PointerEventsFromNestedChildrenReachTheHelp)
{
    // Unlike hover(), which calls the listener itself, this goes through JUCE's own dispatch, so
    // it also covers how the listener is attached to the panel and its children.
    DesktopMouse mouse (panel);
    const auto knob = panel.pitchKnob.getBounds().getCentre().toFloat();

    mouse.move (knob);
    EXPECT_EQ (shownText(), "PITCH - pitch shift applied to every slice of the pattern, in semitones.");
    // The same offset of 16 and 20 as with direct calls, which shows that the event's position is
    // converted correctly from whichever child received it.
    EXPECT_EQ (shownBox().getPosition(), knob.toInt() + juce::Point<int> (16, 20));

    // Going from one control to another, JUCE sends an exit for the old one as well; the new text
    // must be showing after that.
    mouse.move (panel.seqButton.getBounds().getCentre().toFloat());
    EXPECT_TRUE (shownText().startsWith ("SEQ - "));

    mouse.leave();
    EXPECT_TRUE (shownBox().isEmpty());
}

TEST_F (PanelHelp, TheBoxIsDrawnAsStyled)
{
    hover (panel.barsKnob, { 200, 240 });
    const auto box = shownBox();
    ASSERT_FALSE (box.isEmpty());

    const auto image = render (panel);
    savePng (image, "panel-help-box");
    savePng (image.getClippedImage (box.expanded (12)), "panel-help-box-close");

    // Four units in from the left and three up from the bottom is inside the 9 unit margin, so
    // neither outline nor text can colour this pixel.
    EXPECT_TRUE (pixelNear (image, box.getX() + 4, box.getBottom() - 3, dalkoBgPanel, 2)) << "filled with the panel colour";
    // The outline is translucent, so the expected colour is the spark at alpha 0x8c (140 of 255,
    // about 55%) blended over the box's fill. The wider tolerance of 8 leaves room for
    // antialiasing.
    EXPECT_TRUE (pixelNear (image, box.getCentreX(), box.getY(), over (dalkoBgPanel, dalkoSpark.withAlpha ((juce::uint8) 0x8c)), 8))
        << "a spark outline along the top edge";

    // The text starts 9 units inside the box.
    const auto ink = boundsOf (image, box.reduced (2), [] (juce::Colour c) { return c.getBrightness() > 0.6f; });
    // The search area is reduced by 2 to keep the outline out, and only bright pixels count as
    // text. Without any, the bounds would be empty and the checks below would say nothing.
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getX(), box.getX() + 9);
    // Up to 2 units of slack, because a glyph's first lit pixel need not lie exactly at the start
    // of its line.
    EXPECT_LE (ink.getX(), box.getX() + 11);
    EXPECT_GE (ink.getY(), box.getY() + 9);
    EXPECT_LE (ink.getRight(), box.getRight() - 9 + 1);
}
