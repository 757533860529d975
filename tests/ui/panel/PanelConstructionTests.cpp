// The panel as built: size, children in their stacking order, what each
// control shows when the panel opens, and clicks passing the two overlays.
#include "PanelTestSupport.h"

#include "ui/DalkoPalette.h"

#include <algorithm>
#include <vector>

using namespace dalko::test;

namespace
{
    using TB = juce::TextButton;

    /** The children in the order the panel stacks them, back to front. */
    std::vector<juce::Component*> expectedStacking (DalkoEditorContent& c)
    {
        // Entry n here has to be child n of the panel, so a control added there needs its entry at
        // the same depth. These 40 entries, the 24 pads and locks and the 5 at the tail make the
        // 69 that the stacking test expects.
        std::vector<juce::Component*> order {
            &c.waveform, &c.auditionButton, &c.loadButton, &c.fileLabel, &c.presetBox, &c.saveButton,
            &c.deleteButton, &c.tempoLabel, &c.helpButton, &c.undoButton, &c.redoButton,
            &c.gainKnob, &c.gainLabel, &c.pitchKnob, &c.pitchLabel, &c.attackKnob, &c.attackLabel,
            &c.releaseKnob, &c.releaseLabel, &c.thresholdKnob, &c.thresholdLabel, &c.barsKnob, &c.barsLabel,
            &c.chanceKnob, &c.chanceLabel,
            &c.sliceModeButton, &c.gridDivSelector, &c.gridDivLabel, &c.snapDivSelector, &c.snapDivLabel,
            &c.pitchPreserveButton, &c.reverseButton, &c.hostSyncButton, &c.snapGridButton, &c.playButton,
            &c.playModeButton, &c.playModeLabel, &c.editScopeButton, &c.editScopeLabel, &c.patternsLabel
        };

        // Each lock comes directly after its pad. A lock's rectangle lies inside the pad's, so it
        // has to be the later child to be drawn on top and to get the clicks that fall on it.
        for (size_t i = 0; i < 12; ++i)
        {
            order.push_back (&c.padButtons[i]);
            order.push_back (&c.lockButtons[i]);
        }

        // The casts give the braced list a single element type, which a range-for needs to deduce
        // it from pointers to different classes. The two overlays end the list because they cover
        // the pads, and the help overlay also covers the pad flash.
        for (juce::Component* tail : { (juce::Component*) &c.shuffleButton, (juce::Component*) &c.randomizeButton,
                                       (juce::Component*) &c.seqButton, (juce::Component*) &c.padFlashOverlay,
                                       (juce::Component*) &c.helpOverlay })
            order.push_back (tail);

        return order;
    }

    class PanelConstruction : public PanelFixture {};
}

// Checks a freshly opened panel against the stacking list, then the theme, the mouse transparency
// of the help overlay, the refresh timer and the members that start out empty.
TEST_F (PanelConstruction, SizeOpacityStackingThemeAndTimer)
{
    auto& c = *panel;
    EXPECT_EQ (c.getWidth(), 820);
    EXPECT_EQ (c.getHeight(), 620);
    EXPECT_TRUE (c.isOpaque());

    const auto order = expectedStacking (c);
    // Both counts are asserted rather than expected, since the loop below indexes the vector up to
    // 68 and must not run on a shorter one.
    ASSERT_EQ (order.size(), 69u);
    ASSERT_EQ (c.getNumChildComponents(), 69);

    for (int i = 0; i < 69; ++i)
        EXPECT_EQ (c.getChildComponent (i), order[(size_t) i]) << "child " << i;

    // Front-most: the help overlay, then the pad flash.
    EXPECT_EQ (c.getChildComponent (68), &c.helpOverlay);
    EXPECT_EQ (c.getChildComponent (67), &c.padFlashOverlay);

    // getLookAndFeel() climbs to the parent when a child has none of its own, so this holds for
    // inherited themes and fails for a child that was given another one.
    for (auto* child : c.getChildren())
    {
        EXPECT_TRUE (child->isVisible());
        EXPECT_EQ (&child->getLookAndFeel(), &c.theme);
    }

    EXPECT_EQ (&c.getLookAndFeel(), &c.theme);
    // Both flags start as true, so the false results below can only have been written by the call.
    bool overlayTakesClicks = true, overlayChildrenTakeClicks = true;
    c.helpOverlay.getInterceptsMouseClicks (overlayTakesClicks, overlayChildrenTakeClicks);
    EXPECT_FALSE (overlayTakesClicks);
    // The second flag matters as well: with only the first one false, children of the overlay
    // could still catch clicks meant for the controls beneath.
    EXPECT_FALSE (overlayChildrenTakeClicks);
    EXPECT_TRUE (DalkoEditorContentTestAccess::timerRunning (c));
    EXPECT_EQ (DalkoEditorContentTestAccess::timerInterval (c), 33);

    EXPECT_EQ (c.lastSlicingVersion, -1);
    EXPECT_FALSE (c.helpMode);
    // Opening the panel must not create a chooser by itself. The layout callback also starts
    // empty, and whoever wants it sets it on the finished panel, as the layout tests do.
    EXPECT_EQ (c.fileChooser, nullptr);
    EXPECT_EQ (c.folderChooser, nullptr);
    EXPECT_FALSE (c.onLayout);
    EXPECT_NE (c.logo, nullptr);
}

// Looks at component names, which are separate from button texts: setButtonText() leaves the name
// alone, so LOAD or SAVE show a text and still have an empty name here.
TEST_F (PanelConstruction, OnlyTheWidgetsAndTheHelpButtonCarryNamesAndOnlyTheSpeakerATooltip)
{
    auto& c = *panel;

    for (auto* child : c.getChildren())
    {
        const auto name = child->getName();
        // Locks are recognised by address, as they all carry the same name and have no other mark
        // to tell them by.
        const bool isLock = std::any_of (c.lockButtons.begin(), c.lockButtons.end(),
                                         [child] (auto& l) { return &l == child; });

        const juce::String expectedName = child == &c.helpButton ? "?"
                                        : child == &c.auditionButton ? "audition"
                                        : isLock ? "lock" : "";
        EXPECT_EQ (name, expectedName);

        // Tooltips belong to SettableTooltipClient and not to Component, so children without that
        // base are passed over.
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (child))
        {
            EXPECT_EQ (tip->getTooltip(), child == &c.auditionButton ? juce::String ("Audition original file") : juce::String());
        }
    }

    EXPECT_EQ (c.helpButton.getButtonText(), "?");
}

TEST_F (PanelConstruction, TextsAndColoursOfTheControlTable)
{
    auto& c = *panel;
    // Alpha 0xd9 is 217 of 255, about 85 percent, so the panel's ground still tints the face of a
    // lit button.
    const auto sparkOn = dalkoSpark.withAlpha ((juce::uint8) 0xd9);

    // Holds a plain juce::Button pointer so that buttons of different classes fit in one table. A
    // new button needs its opening text and whether a click flips it.
    struct ButtonRow
    {
        juce::Button* button;
        const char* text;
        bool toggles;
    };

    const ButtonRow buttons[] = {
        { &c.loadButton, "LOAD", false },       { &c.saveButton, "SAVE", false },
        { &c.deleteButton, "DEL", false },      { &c.helpButton, "?", true },
        { &c.undoButton, "", false },           { &c.redoButton, "", false },
        { &c.sliceModeButton, "TRANSIENT", true }, { &c.pitchPreserveButton, "PITCH PRESERVE", true },
        { &c.reverseButton, "REVERSE", true },  { &c.hostSyncButton, "HOST SYNC", true },
        { &c.snapGridButton, "SNAP GRID", true }, { &c.playButton, "PLAY", true },
        { &c.playModeButton, "LATCH", true },   { &c.editScopeButton, "PER PAD", true },
        { &c.shuffleButton, "SHUFFLE", false }, { &c.randomizeButton, "RANDOMIZE", false },
        { &c.seqButton, "SEQ", true },          { &c.auditionButton, "", false },
    };

    for (const auto& row : buttons)
    {
        // The text is compared only for a juce::TextButton; a row with another kind of button is
        // checked for its toggling alone.
        if (dynamic_cast<TB*> (row.button) != nullptr)
        {
            EXPECT_EQ (row.button->getButtonText(), row.text);
        }
        EXPECT_EQ (row.button->getClickingTogglesState(), row.toggles) << row.text;
    }

    // findColour() takes a colour set on the button first and then asks the look and feel, so
    // these checks hold wherever the colour was set.
    EXPECT_EQ (c.deleteButton.findColour (TB::textColourOffId), dalkoSpark);
    EXPECT_EQ (c.helpButton.findColour (TB::buttonColourId), dalkoBgPanel);
    EXPECT_EQ (c.helpButton.findColour (TB::textColourOffId), dalkoDim);
    EXPECT_EQ (c.helpButton.findColour (TB::buttonOnColourId), sparkOn);

    for (auto* arrow : { &c.undoButton, &c.redoButton })
    {
        EXPECT_EQ (arrow->findColour (TB::buttonColourId), dalkoBgPanel);
        EXPECT_EQ (arrow->findColour (TB::textColourOffId), dalkoDim);
    }

    // The spark toggles: on face spark at d9, black text when on.
    const std::pair<TB*, juce::Colour> sparkToggles[] = {
        { &c.sliceModeButton, dalkoText }, { &c.snapGridButton, dalkoDim }, { &c.playButton, dalkoSteel },
        { &c.playModeButton, dalkoText },  { &c.editScopeButton, dalkoText },
        { &c.pitchPreserveButton, dalkoDim }, { &c.reverseButton, dalkoDim }, { &c.hostSyncButton, dalkoDim },
        { &c.seqButton, dalkoDim },
    };

    // The lit look is the same for all nine, and only the unlit text colour differs, which is why
    // the table pairs each button with that one value.
    for (const auto& [button, off] : sparkToggles)
    {
        EXPECT_EQ (button->findColour (TB::buttonOnColourId), sparkOn) << button->getButtonText();
        EXPECT_EQ (button->findColour (TB::textColourOnId), juce::Colours::black) << button->getButtonText();
        EXPECT_EQ (button->findColour (TB::textColourOffId), off) << button->getButtonText();
    }

    EXPECT_EQ (c.shuffleButton.findColour (TB::textColourOffId), dalkoText);
    EXPECT_EQ (c.randomizeButton.findColour (TB::textColourOffId), dalkoText);
    EXPECT_EQ (c.shuffleButton.flashColour, dalkoSteel);
    EXPECT_EQ (c.randomizeButton.flashColour, dalkoSpark);

    struct LabelRow
    {
        juce::Label* label;
        const char* text;
        juce::Colour colour;
        juce::Justification justification;
    };

    const auto left = juce::Justification::centredLeft;
    const auto centre = juce::Justification::centred;
    const LabelRow labels[] = {
        { &c.fileLabel, "", dalkoDim, left },           { &c.tempoLabel, "", dalkoSteel, centre },
        { &c.gainLabel, "GAIN", dalkoDim, centre },     { &c.pitchLabel, "PITCH", dalkoDim, centre },
        { &c.attackLabel, "ATTACK", dalkoDim, centre }, { &c.releaseLabel, "RELEASE", dalkoDim, centre },
        { &c.thresholdLabel, "THRESHOLD", dalkoDim, centre }, { &c.barsLabel, "BARS", dalkoDim, centre },
        { &c.chanceLabel, "CHANCE", dalkoDim, centre }, { &c.gridDivLabel, "GRID DIV", dalkoDim, left },
        { &c.snapDivLabel, "SNAP DIV", dalkoDim, left }, { &c.playModeLabel, "MODE", dalkoDim, left },
        { &c.editScopeLabel, "EDIT", dalkoDim, left },  { &c.patternsLabel, "PATTERNS", dalkoSteel, left },
    };

    // The text check needs no message because a mismatch prints the expected text anyway; the
    // other two checks add it to name the label.
    for (const auto& row : labels)
    {
        EXPECT_EQ (row.label->getText(), row.text);
        EXPECT_EQ (row.label->findColour (juce::Label::textColourId), row.colour) << row.text;
        EXPECT_EQ (row.label->getJustificationType(), row.justification) << row.text;
    }

    // The pads carry the same ID, so it marks a group and not one control. A search by ID from the
    // panel would stop at this label, the first such child.
    EXPECT_EQ (c.tempoLabel.getComponentID(), "num");
    EXPECT_EQ (c.presetBox.getTextWhenNothingSelected(), "-- no preset --");
}

// Even indices are spark with a steel lock, odd ones steel with a spark lock: index 0 shows "1" in
// spark, index 1 shows "2" in steel.
TEST_F (PanelConstruction, PadsAlternateSparkAndSteelAndEachLockTakesTheOther)
{
    auto& c = *panel;

    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        auto& pad = c.padButtons[(size_t) i];
        const auto colour = i % 2 == 0 ? dalkoSpark : dalkoSteel;
        const auto other = i % 2 == 0 ? dalkoSteel : dalkoSpark;

        EXPECT_EQ (pad.getButtonText(), juce::String (i + 1));
        EXPECT_EQ (pad.getComponentID(), "num");
        // A click leaves the toggle state alone, so the lit colours checked below appear only when
        // code sets that state.
        EXPECT_FALSE (pad.getClickingTogglesState());
        // 0xe6 is 230 of 255, about 90 percent, slightly denser than the 0xd9 of the other
        // toggles.
        EXPECT_EQ (pad.findColour (TB::buttonOnColourId), colour.withAlpha ((juce::uint8) 0xe6));
        EXPECT_EQ (pad.findColour (TB::textColourOnId), juce::Colours::black);
        EXPECT_EQ (pad.findColour (TB::textColourOffId), colour);
        EXPECT_EQ (c.lockButtons[(size_t) i].lockColour, other);
        EXPECT_TRUE (c.lockButtons[(size_t) i].getClickingTogglesState());
    }
}

// Sets the processor up first and builds the panel afterwards, so the buttons must take both state
// and text from what they find on opening.
TEST_F (PanelConstruction, OpensShowingTheProcessorsScopeSliceModeAndPlayMode)
{
    struct Case { bool global, grid, gate; const char* scopeText; const char* sliceText; const char* modeText; };
    // The first two cases set everything on and everything off. The third has slice mode differ
    // from the other two, so a slice button that followed the scope or the play mode would fail.
    const Case cases[] = {
        { true,  true,  true,  "GLOBAL",  "GRID",      "GATE" },
        { false, false, false, "PER PAD", "TRANSIENT", "LATCH" },
        { true,  false, true,  "GLOBAL",  "TRANSIENT", "GATE" },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.scopeText + juce::String (" ") + k.sliceText + " " + k.modeText);
        // The old panel goes before the settings change, so no live panel sees the changes and the
        // new one has to read them itself.
        panel.reset();
        processor.editScopeGlobal = k.global;
        setParameter ("sliceMode", k.grid ? 1.0f : 0.0f);
        setParameter ("playMode", k.gate ? 1.0f : 0.0f);
        rebuild();

        EXPECT_EQ (panel->editScopeButton.getToggleState(), k.global);
        EXPECT_EQ (panel->editScopeButton.getButtonText(), k.scopeText);
        EXPECT_EQ (panel->sliceModeButton.getToggleState(), k.grid);
        EXPECT_EQ (panel->sliceModeButton.getButtonText(), k.sliceText);
        EXPECT_EQ (panel->playModeButton.getToggleState(), k.gate);
        EXPECT_EQ (panel->playModeButton.getButtonText(), k.modeText);

        // Opening reads the scope and writes nothing back.
        EXPECT_EQ (processor.editScopeGlobal.load(), k.global);
    }
}

// Sends real pointer events at the panel, so stacking, hit testing and the buttons' own click
// handling all take part.
TEST_F (PanelConstruction, ClicksPassBothOverlaysToTheControlsBeneath)
{
    auto& c = *panel;
    DesktopMouse mouse (c, DesktopMouse::Source::pen);

    int padClicks = 0;
    // Assigning onClick replaces any handler the pad had, so the click is counted and nothing else
    // is run through it.
    c.padButtons[3].onClick = [&padClicks] { ++padClicks; };

    // Pad 4 lies under the pad flash and the help overlay.
    ASSERT_TRUE (c.padFlashOverlay.getBounds().contains (c.padButtons[3].getBounds().getCentre()));
    // The centre of pad 4 is (243, 552), above its lock, which starts at y 561; the click
    // therefore reaches the pad and not the lock.
    mouse.click (c.padButtons[3].getBounds().getCentre().toFloat());
    EXPECT_EQ (padClicks, 1);
    EXPECT_FALSE (c.padButtons[3].getToggleState());   // a pad click does not toggle it

    // A lock toggles itself; so does "?".
    mouse.click (c.lockButtons[5].getBounds().getCentre().toFloat());
    // Lock 6 has its centre at (367, 567), inside pad 6 as well, so this passes only while the
    // lock is stacked in front of its pad.
    EXPECT_TRUE (c.lockButtons[5].getToggleState());
    mouse.click (c.helpButton.getBounds().getCentre().toFloat());
    EXPECT_TRUE (c.helpButton.getToggleState());

    // A toggle bound to a parameter flips the parameter.
    mouse.click (c.reverseButton.getBounds().getCentre().toFloat());
    // An on/off parameter is held as a float 0 or 1, hence the test against one half. The "?"
    // button is lit by now, so this click also has to pass the help overlay in that state.
    EXPECT_GT (processor.apvts.getRawParameterValue ("reverse")->load(), 0.5f);
}
