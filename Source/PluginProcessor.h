#pragma once

#include "compat/HeadlessProcessors.h"
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/DalkoSampler.h"
#include "engine/GlobalUiSettings.h"
#include "engine/HostCallGuard.h"
#include "engine/HostTransport.h"
#include "engine/PatternScene.h"
#include "engine/StepGrid.h"

#include <array>
#include <atomic>
#include <random>
#include <utility>

/** The plug-in's audio processor: one per instance. It owns the parameters,
    the twelve pattern scenes, the sampler, the waveform overview shared with
    the editor and the audio thread's sequencing state.

    Everything here runs on the message thread unless a comment says
    otherwise; processBlock and what it calls run on the audio thread.
    The host may call getStateInformation, setStateInformation, createEditor
    and the destructor on any thread (JUCE's Linux wrappers can run the
    message loop on a thread of their own): those hold the message thread and
    the timer off while they run. */
class DalkoAudioProcessor : public juce::AudioProcessor,
                            private juce::AudioProcessorValueTreeState::Listener,
                            private juce::Timer
{
    /** Declared first, so it is destroyed after every other member: the
        destructor holds it, and with it the message thread, until they are
        all gone. The base classes are destroyed after it. */
    HostCallGuard hostCallGuard;

public:
    /** What a load does to the patterns' steps and to the active pattern. */
    enum BankPolicy
    {
        freshBank = 0,
        freshBankKeepActive = 1,
        keepPatterns = 2
    };

    static constexpr int numScenes = 12;

    DalkoAudioProcessor();
    ~DalkoAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The fifteen host parameters in host order; reads no processor state. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The default folder of the sample choosers, empty for none. */
    juce::String getDefaultLoadDir() const;
    void setDefaultLoadDir (const juce::String& dir);

    /** Recomputes bars, bpm, slice starts and scores of data from the scene's
        slicing settings. Callers hold processing suspended when the audio
        thread can see the data. */
    static void applySlicingFor (const PatternScene& scene, DalkoSampleData& data);

    /** Audio thread. */
    StepGrid computeStepGrid (const juce::Array<int>& steps, const DalkoSampleData::Ptr& sample) const;

    /** Audio thread: starts every slice step whose start lies in [windowStart, windowEnd). */
    void fireStepsInWindow (const juce::Array<int>& steps, double windowStart, double windowEnd,
                            double beatsPerSample, const DalkoSampleData::Ptr& sample, double rate,
                            bool pitchPreserve, double semitones, bool reverse, double attackMs,
                            double releaseMs, float chance, int sampleOffset, int numSamples,
                            SliceVoice::Origin origin);

    /** Audio thread: starts the step current at positionBeats part-way. */
    void performPatternHandover (const juce::Array<int>& steps, const DalkoSampleData::Ptr& sample,
                                 double positionBeats, double rate, bool pitchPreserve, double semitones,
                                 bool reverse, double attackMs, double releaseMs, int);

    /** Decodes and installs a loop. Returns 0 loaded, 1 unreadable, 2 missing. */
    int loadFile (const juce::File& file, BankPolicy policy);

    /** Rearranges steps musically, drawing from shuffleRng. */
    void musicalShuffleInto (juce::Array<int>& steps, const DalkoSampleData::Ptr& data);

    juce::String encodePatterns() const;
    juce::String encodeSceneParams() const;
    juce::String encodeSceneSlices() const;
    void decodePatterns (const juce::String& text);
    void decodeSceneParams (const juce::String& text);
    void decodeSceneSlices (const juce::String& text);

    /** Writes the active pattern's ten settings into the host parameters. */
    void mirrorActivePatternToApvts();

    /** Rebuilds the waveform overview from data under thumbLock. */
    void rebuildWaveformThumb (DalkoSampleData::Ptr data);

    /** Restores one pattern's slices and steps and selects it (undo). */
    void applySceneSnapshotForUndo (int scene, const juce::Array<int>& slices, const juce::Array<int>& steps);

    /** Audio thread: one output sample of the audition as (left, right). */
    std::pair<float, float> renderAuditionSample();

    //==============================================================================
    juce::UndoManager undoManager { 1000000, 99 };
    juce::AudioProcessorValueTreeState apvts;
    GlobalUiSettings globalUiSettings;

    std::atomic<int> lastTriggeredSlice { -1 };
    DalkoSampler sampler;
    bool auditionPlaying = false;
    double auditionPos = 0.0;
    double auditionIncrement = 1.0;
    juce::AudioFormatManager formatManager;
    juce::String sampleFileName;
    juce::String sampleFilePath;
    double currentSampleRate = 44100.0;
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<int> uiSliceCount { 0 };
    std::atomic<bool> resliceActivePending { false };
    std::atomic<bool> bpmDirty { false };
    std::atomic<bool> auditionRequest { false };
    std::atomic<int> slicingVersion { 0 };
    std::atomic<bool> sampleMissing { false };
    std::atomic<bool> stopKeyHeld { false };
    std::atomic<bool> editScopeGlobal { false };
    std::atomic<bool> resliceOthersPending { false };
    std::array<std::atomic<bool>, numScenes> sceneReslicePending {};
    std::atomic<bool> playbackSnapshotPending { false };
    std::array<std::atomic<bool>, numScenes> playbackSnapshotTaken {};
    std::array<PlaybackValues, numScenes> playbackBefore {};
    int lastMirroredPattern = 0;
    std::atomic<bool> padJumpRecorded { false };
    int padJumpIndex = 0;
    std::atomic<bool> restoringState { false };
    bool gateHeld = false;
    int gateNote = -1;
    juce::int64 gateStartSample = 0;
    juce::int64 sampleCounter = 0;
    int lastBlockPattern = -1;
    bool freeRunActive = false;
    double freeRunBeat = 0.0;
    std::atomic<bool> freeRunRequest { false };
    std::atomic<bool> freeRunRunning { false };
    /** Audio thread: the host's transport, followed from block to block. */
    HostTransport hostTransport;
    juce::CriticalSection thumbLock;
    juce::Array<std::pair<float, float>> thumbPeaks;
    juce::Array<int> thumbSliceStarts;
    int thumbLength = 1;
    std::array<PatternScene, numScenes> scenes;
    std::array<std::atomic<bool>, numScenes> padLocks {};
    std::atomic<int> activePattern { 0 };
    std::mt19937 shuffleRng;
    juce::Random chanceRng;

    std::atomic<float>* seqOnParam = nullptr;
    std::atomic<float>* chanceParam = nullptr;
    std::atomic<float>* snapDivParam = nullptr;
    std::atomic<float>* gainParam = nullptr;
    std::atomic<float>* pitchParam = nullptr;
    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;
    std::atomic<float>* pitchPreserveParam = nullptr;
    std::atomic<float>* reverseParam = nullptr;
    std::atomic<float>* hostSyncParam = nullptr;
    std::atomic<float>* sliceModeParam = nullptr;
    std::atomic<float>* playModeParam = nullptr;
    std::atomic<float>* thresholdParam = nullptr;
    std::atomic<float>* barsParam = nullptr;
    std::atomic<float>* gridDivParam = nullptr;

    /** The ten per-pattern parameter IDs, in the order the listener is registered. */
    static const juce::StringArray& perPatternParameterIds();

private:
    /** Lets the engine tests drive the timer and the listener directly. */
    friend struct DalkoProcessorTestAccess;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    /** Copies one parameter into one scene; returns which requests it raises. */
    int applyParamToScene (const juce::String& parameterID, PatternScene& scene);

    static bool normalisedValuesDiffer (const juce::RangedAudioParameter& parameter, float a, float b);

    /** Fills every scene's ten settings from the current parameter values. */
    void fillScenesFromParameters();

    /** Message thread: the pattern mirror is writing the host parameters. Its
        writes show a pattern and are no edit: the listener spreads, requests
        and records nothing for them. */
    std::atomic<bool> mirroringPattern { false };

    /** Per pattern: a listener call is writing playbackBefore. Host automation
        and the editor can spread at the same moment; only the claimant writes. */
    std::array<std::atomic<bool>, numScenes> playbackBeforeBusy {};

    //==============================================================================
    // Undo of GLOBAL edits (ParameterListener.cpp, DeferredWork.cpp, UndoActions.cpp)

    /** The four slicing settings spread by a GLOBAL edit, recorded by the timer
        per pattern as the playback settings are: set by the listener on any
        thread, taken by the timer; the before-value is claimed like playbackBefore. */
    std::atomic<bool> slicingSnapshotPending { false };
    std::array<std::atomic<bool>, numScenes> slicingSnapshotTaken {};
    std::array<SlicingValues, numScenes> slicingBefore {};
    std::array<std::atomic<bool>, numScenes> slicingBeforeBusy {};

    /** Restores one pattern's slices and steps, then selects landOn (the
        pattern its undo step ends on). */
    void restoreSceneSnapshot (int scene, const juce::Array<int>& slices, const juce::Array<int>& steps, int landOn);
    friend class SceneSnapshotAction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalkoAudioProcessor)
};
