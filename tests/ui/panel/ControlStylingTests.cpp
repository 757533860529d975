// Knobs, toggles and step selectors as styled and bound by the panel: value
// texts, accents following the mouse and the host, selector steps.
#include "PanelTestSupport.h"

#include "ui/DalkoPalette.h"
#include "ui/panel/ControlStyling.h"

#include <thread>

using namespace dalko::test;

namespace
{
    // The fixture adds only a lookup from parameter id to knob, so tables of cases can name their
    // knob by the same string they pass to setParameter.
    class PanelStyling : public PanelFixture
    {
    protected:
        // Ids are compared in turn, and whatever matches none of them yields chanceKnob, not only
        // "chance". A new id in a table therefore needs its own branch here, or its case reads the
        // chance knob's text. The panel is dereferenced on each call, so a lookup after rebuild()
        // uses the current one.
        juce::Slider& knob (const juce::String& id)
        {
            auto& c = *panel;
            if (id == "gain")      return c.gainKnob;
            if (id == "pitch")     return c.pitchKnob;
            if (id == "attack")    return c.attackKnob;
            if (id == "release")   return c.releaseKnob;
            if (id == "threshold") return c.thresholdKnob;
            if (id == "bars")      return c.barsKnob;
            return c.chanceKnob;
        }
    };

    /** Counts what a host hears of parameter changes and gestures. */
    struct HostEar : juce::AudioProcessorListener
    {
        explicit HostEar (int parameterIndexToCount) : index (parameterIndexToCount) {}

        // Changes count only for the chosen index, while the gesture callbacks below count for
        // every parameter. A gesture total of zero thus speaks for the whole processor.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { changes += i == index ? 1 : 0; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

        int index;
        int changes = 0, gestureBegins = 0, gestureEnds = 0;
    };
}

TEST_F (PanelStyling, KnobsShowAdaptiveDecimalsNeverTheParametersOwnText)
{
    struct Case { const char* id; float value; const char* text; };
    // The number of decimals follows the magnitude, sign ignored: three below 10, two from 10 and
    // one from 100. So 8 shows as 8.000, -24 as -24.00 and 150 as 150.0.
    const Case cases[] = {
        { "gain", 0.0f, "0.000" },      { "gain", -12.0f, "-12.00" },
        { "release", 20.0f, "20.00" },  { "release", 150.0f, "150.0" },
        { "threshold", 0.4f, "0.400" }, { "bars", 1.0f, "1.000" },
        { "bars", 8.0f, "8.000" },      { "pitch", -24.0f, "-24.00" },
        { "attack", 200.0f, "200.0" },  { "chance", 0.5f, "0.500" },
    };

    for (const auto& k : cases)
    {
        setParameter (k.id, k.value);
        settle();
        EXPECT_EQ (valueBoxText (knob (k.id)), k.text) << k.id << " at " << k.value;
    }

    // At opening, before any change, too.
    rebuild();
    // The expected texts are the values the table set last: release 150 after 20, threshold 0.4,
    // gain -12 after 0. Reordering or extending the table changes what belongs here.
    EXPECT_EQ (valueBoxText (panel->releaseKnob), "150.0");
    EXPECT_EQ (valueBoxText (panel->thresholdKnob), "0.400");
    EXPECT_EQ (valueBoxText (panel->gainKnob), "-12.00");
}

TEST_F (PanelStyling, KnobStyleTextBoxAndBinding)
{
    auto& k = panel->releaseKnob;
    EXPECT_EQ (k.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (k.isTextBoxEditable());
    EXPECT_EQ (k.getTextBoxWidth(), 64);
    EXPECT_EQ (k.getTextBoxHeight(), 16);
    EXPECT_EQ (k.findColour (juce::Slider::textBoxBackgroundColourId), dalkoBgMid);
    // Alpha is zero, so the text box has no visible outline.
    EXPECT_EQ (k.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));

    // The attachment's range, default and typed-text conversion.
    EXPECT_DOUBLE_EQ (k.getMinimum(), 1.0);
    EXPECT_DOUBLE_EQ (k.getMaximum(), 500.0);
    EXPECT_DOUBLE_EQ (k.getDoubleClickReturnValue(), 20.0);
    EXPECT_NEAR (k.getValueFromText ("75"), 75.0, 1.0e-6);
}

TEST (PanelAdaptiveDecimals, RoundsHalvesAwayFromZeroWithoutScientificNotation)
{
    struct Case { double value; const char* text; };
    // Decimals are chosen before rounding: 9.9996 is below 10, keeps three and becomes 10.000, not
    // 10.00; likewise 99.996 becomes 100.00. The values 0.0625, 12.125 and 100.25 are exact in
    // binary, so they are true ties, where rounding to even would give 0.062, 12.12 and 100.2. A
    // negative value that rounds to zero loses its sign.
    const Case cases[] = {
        { 0.0, "0.000" },          { -0.0004, "0.000" },     { 0.0625, "0.063" },
        { -0.0625, "-0.063" },     { 9.9996, "10.000" },     { 9.99, "9.990" },
        { 10.0, "10.00" },         { 12.125, "12.13" },      { -12.125, "-12.13" },
        { 99.996, "100.00" },      { 100.0, "100.0" },       { 100.25, "100.3" },
        { -150.0, "-150.0" },      { 123456.7, "123456.7" }, { 1.0e20, "100000000000000000000.0" },
    };

    for (const auto& k : cases)
        EXPECT_EQ (dkAdaptiveDecimalsText (k.value), k.text) << k.value;
}

TEST (PanelAdaptiveDecimals, ReachesSlidersInNestedContainersButNotInsideASlider)
{
    // The containers are declared before the sliders and so destroyed after them; each child
    // detaches itself from a parent that still exists.
    juce::Component root, box, innerBox, empty;
    juce::Slider direct, nested, outer, inner;
    // addChildComponent leaves a child invisible, so this also requires the walk to reach controls
    // that are not shown.
    root.addChildComponent (direct);
    root.addChildComponent (box);
    box.addChildComponent (innerBox);
    innerBox.addChildComponent (nested);
    root.addChildComponent (outer);
    outer.addChildComponent (inner);

    dkApplyAdaptiveDecimals (root);
    dkApplyAdaptiveDecimals (empty);   // no children: nothing to do

    for (auto* s : { &direct, &nested, &outer })
    {
        ASSERT_TRUE (s->textFromValueFunction != nullptr);
        EXPECT_EQ (s->getTextFromValue (42.0), "42.00");
    }

    // The walk formats a slider and stops there: outer got its function above, but its child keeps
    // none.
    EXPECT_TRUE (inner.textFromValueFunction == nullptr);
}

TEST_F (PanelStyling, AccentFollowsTheMouseAtOneHundredthOfAPercent)
{
    auto& c = *panel;
    auto& k = c.pitchKnob;
    EXPECT_EQ (accentProperty (k), dalkoSteel);
    EXPECT_EQ (k.findColour (juce::Slider::textBoxTextColourId), dalkoSteel);

    DesktopMouse mouse (c, DesktopMouse::Source::pen);
    const auto start = k.getBounds().getCentre().toFloat();

    // Two pixels up: a few hundredths of a semitone, far more than 0.0001 of the range.
    mouse.move (start);
    mouse.press (start);
    // Screen y grows downwards, so minus two is up, which raises the value.
    mouse.drag (start.translated (0.0f, -2.0f));
    // Normalised 0.5 is pitch's default, 0 semitones in the middle of the range.
    EXPECT_GT (processor.apvts.getParameter ("pitch")->getValue(), 0.5f);
    EXPECT_EQ (accentProperty (k), dalkoSpark);
    EXPECT_EQ (k.findColour (juce::Slider::textBoxTextColourId), dalkoSpark);

    // Back to where the drag began: the default again, Steel again.
    mouse.drag (start);
    mouse.release (start);
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("pitch")->getValue(), 0.5f);
    EXPECT_EQ (accentProperty (k), dalkoSteel);
    EXPECT_EQ (k.findColour (juce::Slider::textBoxTextColourId), dalkoSteel);
}

TEST_F (PanelStyling, AccentFollowsHostAutomationFromAnyThread)
{
    auto& k = panel->gainKnob;
    auto* gain = processor.apvts.getParameter ("gain");

    // The smallest step of gain (0.1 dB, 0.002 of the range) from the audio thread.
    std::thread host ([gain] { gain->setValueNotifyingHost (gain->convertTo0to1 (0.1f)); });
    // Joining first guarantees the change was made before the wait. A change made off the message
    // thread reaches the knob asynchronously, so its colours and text are read only after
    // settle().
    host.join();
    settle();
    EXPECT_EQ (accentProperty (k), dalkoSpark);
    EXPECT_EQ (k.findColour (juce::Slider::textBoxTextColourId), dalkoSpark);
    EXPECT_EQ (valueBoxText (k), "0.100");

    // Back to 0 dB through the normalised range: rounding noise is not a change.
    gain->setValueNotifyingHost (gain->convertTo0to1 (0.0f));
    settle();
    // The allowance equals the accent's own threshold: a round trip through the normalised range
    // may miss the default by up to 0.0001 and still count as unchanged.
    EXPECT_LE (std::abs (gain->getValue() - gain->getDefaultValue()), 0.0001f);
    EXPECT_EQ (accentProperty (k), dalkoSteel);

    // The finest step any knob has: 0.01 semitone of pitch, 0.0002 of its
    // range, is past the line; the default itself is not.
    auto* pitch = processor.apvts.getParameter ("pitch");
    // Both signs are tried because the distance from the default counts, not its direction. A step
    // of 0.0002 is twice the 0.0001 threshold, so either one must light the accent.
    for (const auto& [semitones, accent] : { std::pair { 0.01f, dalkoSpark }, std::pair { -0.01f, dalkoSpark },
                                             std::pair { 0.0f, dalkoSteel } })
    {
        pitch->setValueNotifyingHost (pitch->convertTo0to1 (semitones));
        settle (0);
        EXPECT_EQ (accentProperty (panel->pitchKnob), accent) << semitones;
        EXPECT_EQ (panel->pitchKnob.findColour (juce::Slider::textBoxTextColourId), accent) << semitones;
    }

    // A knob opened away from its default starts Spark.
    setParameter ("chance", 0.5f);
    rebuild();
    // Knobs are reached through panel again, because k was bound before the rebuild.
    EXPECT_EQ (accentProperty (panel->chanceKnob), dalkoSpark);
    EXPECT_EQ (accentProperty (panel->gainKnob), dalkoSteel);
}

TEST_F (PanelStyling, SelectorsStartAtTheParametersStepAndSetItWithoutAGesture)
{
    auto& c = *panel;
    const juce::StringArray divisions { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };
    EXPECT_EQ (c.gridDivSelector.labels, divisions);
    EXPECT_EQ (c.snapDivSelector.labels, divisions);
    EXPECT_EQ (c.gridDivSelector.selectedIndex, 2);   // "1/16"
    EXPECT_EQ (c.snapDivSelector.selectedIndex, 1);   // "1/8"

    // The host hears each change of the parameter itself, and no gesture at all.
    HostEar ear (processor.apvts.getParameter ("gridDiv")->getParameterIndex());
    processor.addListener (&ear);

    struct Case { int index; float value; };
    // Six steps spread over 0 to 1 make the normalised value index / 5, so step 3 gives 0.6. The
    // selector starts at 2 and goes to 5, 0 and 3, so each case is a real change for the listener
    // to hear.
    for (const auto& k : { Case { 5, 1.0f }, Case { 0, 0.0f }, Case { 3, 0.6f } })
    {
        const auto changesBefore = ear.changes;
        c.gridDivSelector.onStepChange (k.index);
        EXPECT_FLOAT_EQ (processor.apvts.getParameter ("gridDiv")->getValue(), k.value) << k.index;
        EXPECT_GT (ear.changes, changesBefore);
    }

    c.snapDivSelector.onStepChange (4);
    // The raw value is the step index itself, 4, where getValue() would give the normalised 0.8.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("snapDiv")->load(), 4.0f);

    // The snapDiv change above is covered too, since gestures are counted for any parameter.
    EXPECT_EQ (ear.gestureBegins, 0);
    EXPECT_EQ (ear.gestureEnds, 0);
    // The processor keeps a plain pointer to the listener and outlives this local, so it must be
    // removed before the test ends.
    processor.removeListener (&ear);

    // A click on the selector takes the same road.
    {
        // Moving to step 3 first makes the click's result visible: gridDiv must go from 3 to 0.
        c.gridDivSelector.onStepChange (3);
        // The enclosing block ends the mouse's life before rebuild() is called.
        DesktopMouse mouse (c, DesktopMouse::Source::pen);
        const auto area = c.gridDivSelector.getBounds().toFloat();
        // Fourteen pixels from the left edge lies within the first step, hence the expected 0.
        mouse.click ({ area.getX() + 14.0f, area.getCentreY() });
        EXPECT_EQ (processor.apvts.getRawParameterValue ("gridDiv")->load(), 0.0f);
    }

    // Opening at another step shows it.
    setParameter ("gridDiv", 4.0f);
    rebuild();
    EXPECT_EQ (panel->gridDivSelector.selectedIndex, 4);
}

TEST_F (PanelStyling, TogglesBindTheirParameters)
{
    auto& c = *panel;
    const std::pair<juce::TextButton*, const char*> toggles[] = {
        { &c.pitchPreserveButton, "pitchPreserve" }, { &c.reverseButton, "reverse" },
        { &c.hostSyncButton, "hostSync" },           { &c.seqButton, "seqOn" },
        { &c.sliceModeButton, "sliceMode" },         { &c.playModeButton, "playMode" },
    };

    for (const auto& [button, id] : toggles)
    {
        auto* raw = processor.apvts.getRawParameterValue (id);
        // A toggle is on when its raw value exceeds 0.5, for every parameter in the table.
        EXPECT_EQ (button->getToggleState(), raw->load() > 0.5f) << id;

        const bool before = button->getToggleState();
        button->triggerClick();   // delivered through the message queue
        settle();
        EXPECT_EQ (raw->load() > 0.5f, ! before) << id;

        // This checks the other direction, from parameter to button, and puts the starting value
        // back. With a toggle that starts off, the click sets 1 and this returns it to 0.
        setParameter (id, before ? 1.0f : 0.0f);
        settle();
        EXPECT_EQ (button->getToggleState(), before) << id;
    }
}

TEST_F (PanelStyling, UnknownParameterIdsLeaveControlsUnboundAndSteel)
{
    auto& c = *panel;
    juce::Slider knob;
    juce::Label title;
    knob.setValue (3.0);
    DalkoEditorContentTestAccess::styleKnob (c, knob, title, "NONE", "noSuchParameter");
    EXPECT_EQ (accentProperty (knob), dalkoSteel);
    // The value moves again after styling, so the accent must stay Steel during later changes as
    // well: without a parameter there is no default to differ from.
    knob.setValue (7.0);
    EXPECT_EQ (accentProperty (knob), dalkoSteel);
    EXPECT_EQ (title.getText(), "NONE");

    StepSlider selector;
    juce::Label selectorTitle;
    // A non-zero start shows that styling resets the index to 0 when there is no parameter to read
    // it from.
    selector.selectedIndex = 3;
    DalkoEditorContentTestAccess::styleStepSelector (c, selector, selectorTitle, "NONE", "noSuchParameter");
    EXPECT_EQ (selector.selectedIndex, 0);
    // The callback must be callable even when unbound, and tolerate the absent parameter.
    selector.onStepChange (5);   // nothing to set

    juce::TextButton toggle;
    DalkoEditorContentTestAccess::styleToggle (c, toggle, "NONE", "noSuchParameter", dalkoSpark);
    toggle.triggerClick();

    // The panel's own bindings are untouched.
    EXPECT_NE (c.gainAttachment, nullptr);
    EXPECT_NE (c.seqOnAttachment, nullptr);

    // These controls are locals and the panel outlives them, so they are detached before they go
    // out of scope.
    c.removeChildComponent (&knob);
    c.removeChildComponent (&title);
    c.removeChildComponent (&selector);
    c.removeChildComponent (&selectorTitle);
    c.removeChildComponent (&toggle);
}
