/*
 * Builds the layout of host parameters, each with its range, step and default, through one small
 * helper per common kind. The id strings tie it to the rest: applyParamToScene compares them
 * literally, and an id it does not match changes no pattern.
 */
#include "PluginProcessor.h"

namespace
{
    // Patterns store gridDiv as an index into this list, so reordering it would change what a
    // stored index means.
    const juce::StringArray divisionChoices { "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" };

    std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, const char* name, float start, float end,
                                                           float interval, float skew, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                            juce::NormalisableRange<float> (start, end, interval, skew, false),
                                                            defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> boolParam (const char* id, const char* name, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue);
    }

    std::unique_ptr<juce::AudioParameterChoice> choiceParam (const char* id, const char* name, int defaultIndex)
    {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, divisionChoices, defaultIndex);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout DalkoAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    params.push_back (floatParam ("gain", "Gain", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f));
    // One 0.01 step is about 0.0002 of the 48-wide range, above the 0.0001 that
    // normalisedValuesDiffer needs; steps under 0.0048 would go unnoticed.
    params.push_back (floatParam ("pitch", "Pitch", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f));
    // Skew 0.5 squares the normalised position, giving low values more travel: halfway gives 200 *
    // 0.25 = 50.
    params.push_back (floatParam ("attack", "Attack", 0.0f, 200.0f, 0.1f, 0.5f, 1.0f));
    params.push_back (floatParam ("release", "Release", 1.0f, 500.0f, 0.1f, 0.5f, 20.0f));
    params.push_back (boolParam ("pitchPreserve", "Pitch Preserve", true));
    params.push_back (boolParam ("reverse", "Reverse", false));
    params.push_back (boolParam ("hostSync", "Host Sync", true));
    params.push_back (boolParam ("seqOn", "Sequencer", false));
    params.push_back (boolParam ("sliceMode", "Grid Mode", false));
    params.push_back (boolParam ("playMode", "Play Mode", false));
    params.push_back (floatParam ("threshold", "Threshold", 0.0f, 1.0f, 0.001f, 1.0f, 0.4f));
    params.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "bars", 0 }, "Bars", 1, 8, 1));
    params.push_back (choiceParam ("gridDiv", "Grid Div", 2));
    params.push_back (choiceParam ("snapDiv", "Snap Div", 1));
    params.push_back (floatParam ("chance", "Chance", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f));

    // The layout moves the pointers out of the vector and takes ownership.
    return { params.begin(), params.end() };
}
