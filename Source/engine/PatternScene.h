#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

/** The decoded loop of one load: every channel and sample of the file and its
    rate. Shared by the twelve slicing results of that load and never changed
    after loading. */
struct SharedAudioSource : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<SharedAudioSource>;

    ~SharedAudioSource() override = default;

    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
};

/** One scene's slicing of the loaded loop. The slice lists are changed only
    while processing is suspended; bpm and bars may be rewritten from any
    thread as whole values. */
struct DalkoSampleData : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<DalkoSampleData>;

    ~DalkoSampleData() override = default;

    SharedAudioSource::Ptr source;
    juce::Array<int> sliceStarts;
    juce::Array<float> sliceScores;
    std::atomic<double> bpm { 120.0 };
    std::atomic<int> bars { 1 };
};

/** A scene's six playback settings as one value. */
struct PlaybackValues
{
    float pitch = 0.0f;
    float attack = 1.0f;
    float release = 20.0f;
    float chance = 1.0f;
    bool reverse = false;
    bool pitchPreserve = true;
};

/** A scene's four slicing settings as one value. */
struct SlicingValues
{
    float threshold = 0.4f;
    bool sliceMode = false;
    int gridDiv = 2;
    int bars = 1;
};

/** One of the twelve patterns. Steps and sample change only while processing
    is suspended; every setting is an atomic whole value because the parameter
    listener may write it from a host thread while the audio thread reads. */
struct PatternScene
{
    juce::Array<int> steps;
    DalkoSampleData::Ptr sample;

    std::atomic<float> pitch { 0.0f };
    std::atomic<bool> reverse { false };
    std::atomic<float> attack { 1.0f };
    std::atomic<float> release { 20.0f };
    std::atomic<float> chance { 1.0f };
    std::atomic<bool> pitchPreserve { true };

    std::atomic<float> threshold { 0.4f };
    std::atomic<bool> sliceMode { false };
    std::atomic<int> gridDiv { 2 };
    std::atomic<int> bars { 1 };

    PlaybackValues getPlaybackValues() const noexcept
    {
        return { pitch.load(), attack.load(), release.load(), chance.load(), reverse.load(), pitchPreserve.load() };
    }

    void setPlaybackValues (const PlaybackValues& v) noexcept
    {
        pitch.store (v.pitch);
        attack.store (v.attack);
        release.store (v.release);
        chance.store (v.chance);
        reverse.store (v.reverse);
        pitchPreserve.store (v.pitchPreserve);
    }

    SlicingValues getSlicingValues() const noexcept
    {
        return { threshold.load (std::memory_order_relaxed), sliceMode.load (std::memory_order_relaxed),
                 gridDiv.load (std::memory_order_relaxed), bars.load (std::memory_order_relaxed) };
    }

    void setSlicingValues (const SlicingValues& v) noexcept
    {
        threshold.store (v.threshold, std::memory_order_relaxed);
        sliceMode.store (v.sliceMode, std::memory_order_relaxed);
        gridDiv.store (v.gridDiv, std::memory_order_relaxed);
        bars.store (v.bars, std::memory_order_relaxed);
    }
};

/** The pad menu's COPY/PASTE clipboard: one pattern's slices, steps and ten
    settings. Message thread only. */
struct SceneClipboard
{
    bool hasData = false;
    juce::Array<int> sliceStarts;
    juce::Array<int> steps;
    float threshold = 0.4f;
    bool sliceMode = false;
    int gridDiv = 2;
    int bars = 1;
    float pitch = 0.0f;
    float attack = 1.0f;
    float release = 20.0f;
    float chance = 1.0f;
    bool reverse = false;
    bool pitchPreserve = true;
};

/** One clipboard for the whole host process: every instance shares it, and it
    outlives every processor and editor. */
extern SceneClipboard sSceneClipboard;
