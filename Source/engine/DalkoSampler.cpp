#include "engine/DalkoSampler.h"

void DalkoSampler::prepare (double, int) {}

void DalkoSampler::triggerSlice (const DalkoSampleData::Ptr&, int, float, double, bool, double, bool,
                                 double, double, int, SliceVoice::Origin, double) {}

void DalkoSampler::stopSequencerVoices (float) {}
void DalkoSampler::stopAllVoices() {}
std::pair<float, float> DalkoSampler::renderNextSample() { return { 0.0f, 0.0f }; }
