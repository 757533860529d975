#include "PluginEditor.h"
#include "PluginProcessor.h"

DalkoAudioProcessorEditor::DalkoAudioProcessorEditor (DalkoAudioProcessor& p)
    : juce::AudioProcessorEditor (p), generic (p)
{
    addAndMakeVisible (generic);
    setSize (820, 620);
}

DalkoAudioProcessorEditor::~DalkoAudioProcessorEditor() = default;

void DalkoAudioProcessorEditor::resized()
{
    generic.setBounds (getLocalBounds());
}
