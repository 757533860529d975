#include "PluginProcessor.h"

int DalkoAudioProcessor::loadFile (const juce::File&, BankPolicy)
{
    return 1;
}
