#include "engine/SliceEngine.h"
#include "PluginProcessor.h"

double SliceEngine::beatsForDivision (int index)
{
    static constexpr double beats[] = { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };
    return beats[juce::jlimit (0, 5, index)];
}

juce::Array<float> SliceEngine::computeSliceScores (const juce::AudioBuffer<float>&, const juce::Array<int>& starts, double)
{
    juce::Array<float> scores;
    scores.insertMultiple (0, 0.5f, starts.size());
    return scores;
}

void DalkoAudioProcessor::applySlicingFor (const PatternScene&, DalkoSampleData& data)
{
    if (data.source == nullptr)
        return;
}
