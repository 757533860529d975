#include "PluginProcessor.h"

void DalkoAudioProcessor::mirrorActivePatternToApvts() {}
void DalkoAudioProcessor::rebuildWaveformThumb (DalkoSampleData::Ptr) {}
