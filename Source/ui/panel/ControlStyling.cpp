/*
 * Sets up the editor's knobs, toggles and step selectors, ties them to processor parameters by ID,
 * and formats knob values as text. Knobs and toggles get an attachment that is moved into a member
 * slot looked up by ID; the selectors have none and convert between step index and normalised
 * value themselves. A knob's accent is worked out again at each value change and left in a slider
 * property, where the look-and-feel finds it at the next paint.
 */
#include "ControlStyling.h"

#include "DalkoEditorContent.h"
#include "PluginProcessor.h"
#include "ui/DalkoPalette.h"

#include <cmath>
#include <cstdlib>

namespace
{
    using Apvts = juce::AudioProcessorValueTreeState;

    // A knob counts as moved once it stands this far (normalised) off its default.
    constexpr float accentThreshold = 0.0001f;

    const juce::StringArray& divisionLabels()
    {
        static const juce::StringArray labels { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };
        return labels;
    }

}

int dkSelectorIndexFor (const juce::RangedAudioParameter* parameter, int labelCount)
{
    int index = 0;

    if (parameter != nullptr)
    {
        // For a choice parameter this is the number of choices. With 6 choices and a value of 0.6
        // the index is 5 * 0.6 = 3, the reverse of the division in styleStepSelector. jmax keeps
        // the factor at 1 or more.
        const auto n = parameter->getNumSteps();
        index = (int) std::lround ((double) (juce::jmax (n, 2) - 1) * (double) parameter->getValue());
    }

    // With no labels the upper limit becomes 0 instead of -1, so jlimit still gets a valid range.
    return juce::jlimit (0, juce::jmax (labelCount, 1) - 1, index);
}

juce::String dkAdaptiveDecimalsText (double value)
{
    const auto magnitude = std::abs (value);
    // Chosen from the unrounded value, so 9.9996 keeps three decimals and reads "10.000". Not a
    // number fails both tests and gets one decimal.
    const int decimals = magnitude < 10.0 ? 3 : magnitude < 100.0 ? 2 : 1;
    const auto scale = std::pow (10.0, decimals);
    // The work is done in whole units of the last decimal: 0.0625 becomes 62.5, rounds to 63 and
    // reads "0.063". The 9.0e15 limit lies just under 2 to the power 53, so the rounded product
    // fits a long long easily.
    const auto scaled = value * scale;

    // Far beyond any knob's range, or not a number: the framework's own fixed-point text.
    if (! std::isfinite (scaled) || std::abs (scaled) >= 9.0e15)
        return juce::String (value, decimals, false);

    const auto units = std::llround (scaled);   // halves away from zero
    const auto absUnits = std::llabs (units);
    const auto whole = absUnits / (long long) scale;
    // The remainder loses its leading zeros, so they are padded back: 3.05 gives 3050 units, whole
    // 3 and remainder 50, and reads "3.050".
    const auto fraction = absUnits % (long long) scale;

    // A value that rounds to zero reads "0.000", not "-0.000".
    return (units < 0 ? "-" : "") + juce::String (whole) + "."
           + juce::String (fraction).paddedLeft ('0', decimals);
}

void dkApplyAdaptiveDecimals (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            slider->textFromValueFunction = [] (double v) { return dkAdaptiveDecimalsText (v); };
            slider->updateText();
        }
        else
        {
            dkApplyAdaptiveDecimals (*child);
        }
    }
}

//==============================================================================
std::unique_ptr<Apvts::SliderAttachment>* DalkoEditorContent::sliderAttachmentFor (const juce::String& paramID)
{
    // Hands back the address of the member that is to own the attachment, so a new knob needs a
    // line here as well as its member.
    if (paramID == "gain")      return &gainAttachment;
    if (paramID == "pitch")     return &pitchAttachment;
    if (paramID == "attack")    return &attackAttachment;
    if (paramID == "release")   return &releaseAttachment;
    if (paramID == "threshold") return &thresholdAttachment;
    if (paramID == "bars")      return &barsAttachment;
    if (paramID == "chance")    return &chanceAttachment;
    return nullptr;
}

std::unique_ptr<Apvts::ButtonAttachment>* DalkoEditorContent::buttonAttachmentFor (const juce::String& paramID)
{
    // The IDs sliceMode and playMode are absent because the constructor stores those attachments
    // in their members directly.
    if (paramID == "pitchPreserve") return &pitchPreserveAttachment;
    if (paramID == "reverse")       return &reverseAttachment;
    if (paramID == "hostSync")      return &hostSyncAttachment;
    if (paramID == "seqOn")         return &seqOnAttachment;
    return nullptr;
}

void DalkoEditorContent::styleKnob (juce::Slider& knob, juce::Label& title,
                                    const juce::String& titleText, const juce::String& paramID)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
    knob.getProperties().set ("accentColour", (int) dalkoSteel.getARGB());
    knob.setColour (juce::Slider::textBoxTextColourId, dalkoSteel);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, dalkoBgMid);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    addAndMakeVisible (knob);

    title.setText (titleText, juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, dalkoDim);
    addAndMakeVisible (title);

    // The attachment gives the knob the parameter's range, default and typed
    // text conversion, and makes each drag one host gesture. An ID without a
    // member leaves the knob unbound.
    auto attachment = std::make_unique<Apvts::SliderAttachment> (processor.apvts, paramID, knob);
    if (auto* slot = sliderAttachmentFor (paramID))
        *slot = std::move (attachment);

    // Runs for mouse and host changes alike (the attachment sets the value).
    knob.onValueChange = [this, &knob, paramID] { updateKnobAccent (knob, paramID); };
    // Called once by hand, since the attachment set the opening value before onValueChange was in
    // place.
    updateKnobAccent (knob, paramID);
}

void DalkoEditorContent::updateKnobAccent (juce::Slider& knob, const juce::String& paramID)
{
    // Normalised values are compared, so the threshold means the same for every range: with a
    // default of 0.5, a value of 0.50005 stays steel and 0.502 turns spark. An unknown ID leaves
    // steel.
    auto accent = dalkoSteel;

    if (auto* parameter = processor.apvts.getParameter (paramID))
        if (std::abs (parameter->getValue() - parameter->getDefaultValue()) > accentThreshold)
            accent = dalkoSpark;

    knob.getProperties().set ("accentColour", (int) accent.getARGB());
    knob.setColour (juce::Slider::textBoxTextColourId, accent);
    knob.repaint();
}

void DalkoEditorContent::styleToggle (juce::TextButton& button, const juce::String& text,
                                      const juce::String& paramID, juce::Colour accent)
{
    button.setButtonText (text);
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, accent.withAlpha ((juce::uint8) 0xd9));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    button.setColour (juce::TextButton::textColourOffId, dalkoDim);
    addAndMakeVisible (button);

    auto attachment = std::make_unique<Apvts::ButtonAttachment> (processor.apvts, paramID, button);
    if (auto* slot = buttonAttachmentFor (paramID))
        *slot = std::move (attachment);
}

void DalkoEditorContent::styleStepSelector (StepSlider& selector, juce::Label& title,
                                            const juce::String& titleText, const juce::String& paramID)
{
    // Set before the index is worked out, because the clamp in dkSelectorIndexFor uses their
    // count.
    selector.labels = divisionLabels();
    selector.repaint();

    // Index k is choice k of the parameter. The host hears a plain change,
    // with no gesture around it.
    selector.onStepChange = [this, paramID] (int index)
    {
        auto* parameter = processor.apvts.getParameter (paramID);
        if (parameter == nullptr)
            return;

        // Step 2 of 6 becomes 2 / 5 = 0.4. With fewer than two steps the divisor would be zero or
        // negative, so 0 is sent.
        const auto n = parameter->getNumSteps();
        const auto value = n < 2 ? 0.0f : (float) index / (float) (n - 1);
        parameter->setValueNotifyingHost (value);
    };

    // Read once and written straight into selectedIndex, not through onStepChange, so styling the
    // selector sends the host nothing. Nothing set up here follows the parameter afterwards.
    const auto index = dkSelectorIndexFor (processor.apvts.getParameter (paramID), selector.labels.size());
    if (index != selector.selectedIndex)
    {
        selector.selectedIndex = index;
        selector.repaint();
    }

    addAndMakeVisible (selector);

    title.setText (titleText, juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centredLeft);
    title.setColour (juce::Label::textColourId, dalkoDim);
    addAndMakeVisible (title);
}
