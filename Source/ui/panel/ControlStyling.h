#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Gives every slider below root (through nested components, not inside a
    slider) a value text of plain fixed-point decimals: three below 10, two
    below 100, one from 100 up, rounded half away from zero, no unit. Typed
    input keeps whatever conversion the slider had. Message thread. */
void dkApplyAdaptiveDecimals (juce::Component& root);

/** The text dkApplyAdaptiveDecimals gives a slider value. */
juce::String dkAdaptiveDecimalsText (double value);

/** The step a selector with labelCount labels shows for a choice parameter:
    its normalised value over the parameter's steps, rounded half away from
    zero and clamped to the labels; 0 without a parameter. */
int dkSelectorIndexFor (const juce::RangedAudioParameter* parameter, int labelCount);
