/*
 * Keeps a table from control to help text and turns mouse reports into a placed box for the
 * overlay to draw. The listener forwards moves and enters with the position in panel coordinates,
 * and exits with no component, which hides the box. The update finds a text, lays it out if it
 * changed, places the box and repaints what differs from the last one. The remembered text and box
 * decide whether there is anything to do, so they must stay in step with the overlay's two fields;
 * the toggle handler resets both pairs together.
 */
#include "DalkoEditorContent.h"

#include "compat/FontOptions.h"
#include "ui/DalkoPalette.h"

#include <cmath>

// Hover help: with "?" on, the control under the mouse explains itself in a
// box beside the pointer, drawn by the overlay in front of every control.
// The text is laid out once per text; moves only move the box, and only the
// area around the old and the new box is repainted.

namespace
{
    constexpr int headerHeight = 44;
    // Widest line before the text wraps. With the padding, a full-width text gives a box of 280 +
    // 18 = 298 units.
    constexpr float maxLayoutWidth = 280.0f;
    constexpr int boxPadding = 18;  ///< 9 units on each side of the text
    constexpr int edgeMargin = 4;

    const juce::String titleHelp { "DALKO - beat-slicer sampler. The spark K marks the cut." };
    const juce::String makerHelp { "Part of the PRAVIK plugin family." };
}

// Fills the lookup table that updateHelpFor searches. The keys are addresses of the panel's own
// members, so they stay valid as long as the panel does. The LOAD text takes the readable file
// types as they are at this call; a format registered later would not appear in it.
void DalkoEditorContent::setupHelpText()
{
    // LOAD names every type the loader reads, as the choosers offer them.
    const auto loadHelp = "Load a drum loop from disk ("
                        + audioFilePattern().removeCharacters ("*").replace (";", " / ") + ").";

    // The pointers convert to const Component* here, the same base pointer the lookup uses. A knob
    // and its label are separate components, so both need an entry for the help to show over
    // either.
    const std::pair<const juce::Component*, juce::String> entries[] = {
        { &patternsLabel,   "PATTERNS - twelve independently triggerable slice sequences, playable live over MIDI 36-47 or from the pads below." },
        { &presetBox,       "Load a saved preset - click to open the list. Presets store the parameters, all twelve patterns with their settings and slices, and the loop's path." },
        { &saveButton,      "Save the current settings as a preset." },
        { &deleteButton,    "Delete the selected preset." },
        { &tempoLabel,      "Host tempo, read live - the tempo every pattern steps at, PLAY's free run included." },
        { &helpButton,      "Toggle hover-help - while active, hovering any control shows a description here." },
        { &undoButton,      "Undo the last edit (in-plugin - independent of host undo, so it also covers preset loads). Covers knob moves, marker edits, pastes, clears, shuffles and pad changes." },
        { &redoButton,      "Redo the last undone edit." },
        { &waveform,        "The loaded loop, sliced. Drag a marker to move a slice; double-click a marker to delete it; double-click empty space to add a new cut. Drop an audio file anywhere on this view to load it." },
        { &loadButton,      loadHelp },
        { &auditionButton,  "Audition the raw, unaltered loaded file." },
        { &playButton,      "Free-run audition - plays the active pattern, sliced, looping at the host's tempo (HOST SYNC stretches the slices to it), independent of the host transport. With SEQ on, yields to the host at the next loop cycle if the transport starts." },
        { &fileLabel,       "The loaded file's name and its current slice count." },
        { &playModeButton,  "MODE - LATCH: pattern pads select the active pattern, played back phase-locked to the bar. GATE: pattern pads (36-47) are a hard on/off gate - note-on starts the pattern from step 0 at the note, note-off cuts it." },
        { &playModeLabel,   "MODE - LATCH or GATE (see the toggle button)." },
        { &editScopeButton, "EDIT - PER PAD: knob and slice edits affect only the active pad. GLOBAL: broadcasts edits to every unlocked pad at once (including re-slicing all of them together). Switching to GLOBAL does nothing by itself - only touching a control broadcasts. LOCK a pad to protect it from GLOBAL edits." },
        { &editScopeLabel,  "EDIT - PER PAD or GLOBAL scope (see the toggle button)." },
        { &gainKnob,        "GAIN - output level trim, in dB." },
        { &gainLabel,       "GAIN - output level trim, in dB." },
        { &pitchKnob,       "PITCH - pitch shift applied to every slice of the pattern, in semitones." },
        { &pitchLabel,      "PITCH - pitch shift applied to every slice of the pattern, in semitones." },
        { &attackKnob,      "ATTACK - fade-in time at the start of each triggered slice." },
        { &attackLabel,     "ATTACK - fade-in time at the start of each triggered slice." },
        { &releaseKnob,     "RELEASE - fade-out time as a slice ends or is cut off by the next trigger." },
        { &releaseLabel,    "RELEASE - fade-out time as a slice ends or is cut off by the next trigger." },
        { &thresholdKnob,   "THRESHOLD - transient-detection sensitivity in TRANSIENT slice mode. Lower catches more, softer hits; higher keeps only the strong ones." },
        { &thresholdLabel,  "THRESHOLD - transient-detection sensitivity in TRANSIENT slice mode. Lower catches more, softer hits; higher keeps only the strong ones." },
        { &barsKnob,        "BARS - how many bars of host tempo the loaded loop is assumed to span, for tempo and grid-slicing math." },
        { &barsLabel,       "BARS - how many bars of host tempo the loaded loop is assumed to span, for tempo and grid-slicing math." },
        { &chanceKnob,      "CHANCE - probability that a triggered slice actually plays - below 100% some triggers go silent, for a human, non-mechanical feel." },
        { &chanceLabel,     "CHANCE - probability that a triggered slice actually plays - below 100% some triggers go silent, for a human, non-mechanical feel." },
        { &sliceModeButton, "SLICE MODE - TRANSIENT detects hits automatically (see THRESHOLD); GRID cuts the loop into equal divisions instead (see GRID DIV)." },
        { &gridDivLabel,    "GRID DIV - the note division used to cut the loop when SLICE MODE is GRID." },
        { &gridDivSelector, "GRID DIV - the note division used to cut the loop when SLICE MODE is GRID." },
        { &snapGridButton,  "SNAP GRID - while dragging or adding a slice marker, snap it to the musical grid (SNAP DIV) instead of the nearest zero-crossing." },
        { &snapDivLabel,    "SNAP DIV - the grid division slice edits snap to when SNAP GRID is on." },
        { &snapDivSelector, "SNAP DIV - the grid division slice edits snap to when SNAP GRID is on." },
        { &pitchPreserveButton, "PITCH PRESERVE - keep each slice's original duration when PITCH is shifted, instead of letting pitch change speed it up or slow it down." },
        { &reverseButton,   "REVERSE - play every slice backward." },
        { &hostSyncButton,  "HOST SYNC - lock the loop's playback tempo to the host, instead of its own derived BPM." },
        { &shuffleButton,   "SHUFFLE - reorders the current pattern's slices into a new arrangement. Locked pads are left untouched." },
        { &randomizeButton, "RANDOMIZE - generates a fresh random arrangement of the active pattern, with rests and repeats. Locked pads are left untouched." },
        { &seqButton,       "SEQ - when on, the active pattern plays back automatically in time; when off, only MIDI-triggered slices and PLAY's free run sound." },
    };

    // Assigning through the index overwrites an existing entry, so running the setup again
    // replaces texts instead of duplicating them.
    for (const auto& [control, text] : entries)
        helpTexts[control] = text;

    // One index serves both arrays, which relies on the pads and the locks having the same size,
    // 12.
    for (size_t i = 0; i < padButtons.size(); ++i)
    {
        helpTexts[&padButtons[i]] = "Pattern pad - click to arm this pattern for playback, or trigger it over MIDI (36-47).";
        helpTexts[&lockButtons[i]] = "Lock - protects this pattern's arrangement from SHUFFLE and RANDOMIZE, and protects the whole pad from GLOBAL-scope edits. Does not block a direct PER PAD edit made while this pad is active.";
    }
}

// Shows, moves or hides the help for component c with the pointer at p, in panel coordinates. A
// null c finds no text and so hides the box; p is then not used.
void DalkoEditorContent::updateHelpFor (juce::Component* c, juce::Point<int> p)
{
    // The listener reports whether help is on or off. Nothing is left to hide here, because
    // handleHelpClicked has already emptied the overlay.
    if (! helpMode)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    // The panel's own background has two spots; a control, or a part inside
    // one (a knob's text box, the list box's label), speaks for its control.
    juce::String text;
    if (c == this)
    {
        // Rectangle::contains leaves out the right and bottom edges: this spot covers x 0 to 115
        // and y 0 to 43. The other one, at a width of 820, covers x 730 to 819.
        if (juce::Rectangle<int> (0, 0, 116, headerHeight).contains (p))
            text = titleHelp;
        else if (juce::Rectangle<int> (w - 90, 0, 90, headerHeight).contains (p))
            text = makerHelp;
    }
    else
    {
        // Walks from the component under the mouse up towards the panel, and the nearest one with
        // an entry wins. Over a knob's text box, for example, the first step finds nothing and its
        // parent, the slider, supplies the text. A null c skips the loop.
        for (auto* k = c; k != nullptr && k != this; k = k->getParentComponent())
        {
            if (const auto entry = helpTexts.find (k); entry != helpTexts.end())
            {
                text = entry->second;
                break;
            }
        }
    }

    // Stays empty when no text was found, and an empty box is what hides the help further down.
    juce::Rectangle<int> box;
    if (text.isNotEmpty())
    {
        // currentHelpText still holds the text of the previous update, so helpLayout is rebuilt
        // only on a change. It must not be updated before this test, or the old layout would be
        // drawn for the new text.
        if (text != currentHelpText)
        {
            juce::AttributedString attributed;
            attributed.setText (text);
            attributed.setFont (dalko::makeFont (dalko::FontOptions ("Courier New", 12.0f, juce::Font::plain)));
            attributed.setColour (dalkoText);
            attributed.setJustification (juce::Justification::topLeft);
            attributed.setWordWrap (juce::AttributedString::byWord);
            attributed.setLineSpacing (0.0f);
            // Balancing picks a width up to the maximum that makes the lines similar in length, so
            // the real width has to be read back from the layout.
            helpLayout.createLayoutWithBalancedLineLengths (attributed, maxLayoutWidth);
        }

        // Rounded up so that the integer box never cuts into the text: a layout 271.3 wide gives
        // tw = 272 and a box 290 wide.
        const auto tw = (int) std::ceil (helpLayout.getWidth());
        const auto th = (int) std::ceil (helpLayout.getHeight());
        const auto bw = tw + boxPadding;
        const auto bh = th + boxPadding;

        // Beside the pointer, flipped to its other side near the right or the
        // bottom edge, and never above or left of the 4-unit margin.
        auto x = p.x + 16;
        // The flipped box keeps the same gap of 16, since 34 is that gap plus the padding of 18.
        // With w = 820, tw = 280 and p.x = 600, the right edge would be 616 + 298 = 914, past 816,
        // so x becomes 286 and the box ends at 584.
        if (x + bw > w - edgeMargin)
            x = p.x - tw - 34;

        auto y = p.y + 20;
        // The same flip vertically, with a gap of 20: 38 is 20 + 18, so the flipped box ends 20
        // units above the pointer.
        if (y + bh > h - edgeMargin)
            y = p.y - th - 38;

        // The clamp comes after the flips, so a box that fits on neither side keeps its left and
        // top edges visible and may run over the pointer or the far edge.
        box = { juce::jmax (x, edgeMargin), juce::jmax (y, edgeMargin), bw, bh };
    }

    // Also ends the common case of moving over a spot without help, where both the text and the
    // box are empty already.
    if (text == currentHelpText && box == currentHelpBox)
        return;

    currentHelpBox = box;
    currentHelpText = text;

    // Read before it is overwritten: the old area has to be repainted too, or the previous box
    // would stay on screen.
    const auto oldBox = helpOverlay.tooltipBox;
    helpOverlay.tooltipBox = box;
    // The overlay gets a pointer to the panel's layout, not a copy. helpLayout is declared before
    // helpOverlay, so it is destroyed after it.
    helpOverlay.tooltipLayout = box.isEmpty() ? nullptr : &helpLayout;

    // Hiding repaints the old box, a first showing the new one, and a move the union of both.
    const auto changed = box.isEmpty() ? oldBox : oldBox.isEmpty() ? box : oldBox.getUnion (box);
    // Two units more on each side take in smoothed edges: a box at (100, 50) sized 298 x 60
    // becomes (98, 48) sized 302 x 64.
    const juce::Rectangle<int> grown (changed.getX() - 2, changed.getY() - 2,
                                      juce::jmax (0, changed.getWidth() + 4), juce::jmax (0, changed.getHeight() + 4));
    const auto area = grown.getIntersection (helpOverlay.getLocalBounds());
    if (! area.isEmpty())
        helpOverlay.repaint (area);
}

// Takes the mode from the button's toggle state, which must therefore have changed before this
// runs. Both directions clear the help.
void DalkoEditorContent::handleHelpClicked()
{
    helpMode = helpButton.getToggleState();
    // Without this reset, hovering the same spot after switching help on again could match the
    // remembered text and box, and the early return would leave the overlay empty.
    currentHelpText = {};
    currentHelpBox = {};

    const auto oldBox = helpOverlay.tooltipBox;
    helpOverlay.tooltipBox = {};
    helpOverlay.tooltipLayout = nullptr;

    const auto area = oldBox.expanded (2).getIntersection (helpOverlay.getLocalBounds());
    // The test on oldBox is needed because expanding an empty box makes it non-empty: one at the
    // origin grows to 4 x 4 at (-2, -2), and 2 x 2 of that lies inside the overlay.
    if (! oldBox.isEmpty() && ! area.isEmpty())
        helpOverlay.repaint (area);

    // Help shows nothing now until the mouse moves.
    repaint();
}

void DalkoEditorContent::HelpMouseListener::mouseMove (const juce::MouseEvent& e)
{
    // The event's position is relative to the component it happened on, so it is converted to the
    // panel's coordinates, in which the header spots and the box are measured.
    owner.updateHelpFor (e.eventComponent, owner.getLocalPoint (e.eventComponent, e.getPosition()));
}

void DalkoEditorContent::HelpMouseListener::mouseEnter (const juce::MouseEvent& e)
{
    // Shows the help as soon as a control is entered, without waiting for a further move.
    owner.updateHelpFor (e.eventComponent, owner.getLocalPoint (e.eventComponent, e.getPosition()));
}

void DalkoEditorContent::HelpMouseListener::mouseExit (const juce::MouseEvent& e)
{
    // The position is passed unconverted, which is harmless because a null component never reaches
    // the code that uses it.
    owner.updateHelpFor (nullptr, e.getPosition());
}
