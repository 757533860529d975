#pragma once

struct DalkoSampleData;

/** Durations and scale of one pattern mapped onto one loop of beats. */
struct StepGrid
{
    const DalkoSampleData* data = nullptr;
    int sliceCount = 0;
    double totalSamples = 1.0;
    double loopBeats = 4.0;
    double restBeats = 4.0;
    double scale = 1.0;
};
