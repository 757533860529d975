#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The arithmetic behind editing slice markers on the waveform view: where a
    dropped or added marker lands, and how a marker list becomes slice starts
    and a pattern that still plays. Pure functions; message thread. */

/** The zero crossing nearest to position within 5 ms of it, or position when
    that window holds none. A crossing is the first sample after the sign of
    the channel sum changes (a step off exactly zero counts); of two equally
    near, the earlier wins. position must lie inside the audio. */
int dkNearestZeroCrossing (const juce::AudioBuffer<float>& audio, double sampleRate, int position);

/** The grid line nearest to position, the lines lying at whole multiples of
    one division (index 0..5, "1/4" to "1/16T") at the loop's own tempo, kept
    inside 0 .. length - 1. A division shorter than one sample leaves position
    as it is. */
int dkNearestGridLine (int position, int length, double loopBpm, int division, double sampleRate);

/** The SNAP DIV choice from the parameter's raw value: truncated, 0..5. */
int dkSnapDivisionIndex (float rawValue);

/** Slice starts from a marker list: the markers inside 0 .. length - 1,
    ascending, each once, always beginning with 0. */
juce::Array<int> dkSliceStartsFromMarkers (const juce::Array<int>& markers, int length);

/** The steps a pattern keeps after its slicing changed to numSlices: the same
    when there are still max (numSlices, 1) of them (a moved marker keeps the
    arrangement), else 0, 1, ... in slice order. */
juce::Array<int> dkStepsAfterReslice (const juce::Array<int>& steps, int numSlices);
