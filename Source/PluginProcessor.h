#pragma once

#include "compat/HeadlessProcessors.h"
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/AudioPause.h"
#include "engine/DalkoSampler.h"
#include "engine/GlobalUiSettings.h"
#include "engine/HostCallGuard.h"
#include "engine/HostTransport.h"
#include "engine/PatternEdits.h"
#include "engine/PatternScene.h"
#include "engine/StepGrid.h"

#include <array>
#include <atomic>
#include <random>
#include <utility>

/** The plug-in's audio processor: one per instance. It owns the parameters,
    the twelve pattern scenes, the sampler, the waveform overview shared with
    the editor and the audio thread's sequencing state.

    Its members are grouped by who writes and who reads them; processBlock
    and what it calls run on the audio thread, the rest on the message thread
    unless a comment says otherwise.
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

    /** What loadFile made of a file: installed, there but not a loop it can
        read, or not there (then remembered as missing). */
    enum class LoadResult
    {
        loaded,
        unreadable,
        missing
    };

    /** Decodes and installs a loop: prepareLoop, then installLoop. */
    LoadResult loadFile (const juce::File& file, BankPolicy policy);

    /** A loop decoded and sliced for every pattern, with the steps the bank
        policy gives them, not yet seen by the audio thread. After
        installLoop it holds the previous loop, released with it. */
    struct PreparedLoop
    {
        juce::File file;
        BankPolicy policy = keepPatterns;
        std::array<DalkoSampleData::Ptr, numScenes> scenes;
        std::array<juce::Array<int>, numScenes> steps;
        std::array<bool, numScenes> replaceSteps {};
    };

    /** loadFile's first half: everything that takes time, with processing
        running. Only when it returns loaded does prepared hold a loop; a
        file that is not there is remembered as missing at once. */
    LoadResult prepareLoop (const juce::File& file, BankPolicy policy, PreparedLoop& prepared);

    /** loadFile's second half: swaps a prepared loop in under one pause of
        the audio thread (or within the caller's) and shows it. */
    void installLoop (PreparedLoop& prepared);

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

    /** Message thread: does at once what the 33 ms timer would do at its next
        tick (re-slices, tempo, undo snapshots, the mirror), so that an undo
        gesture closed now holds everything its edits asked for. */
    void runDeferredWorkNow() { timerCallback(); }

    /** Audio thread: one output sample of the audition as (left, right). */
    std::pair<float, float> renderAuditionSample();

    //==============================================================================
    // Members by owner and thread. Construction follows declaration order,
    // destruction the reverse: the parameter tree uses the undo manager, and
    // the sampler outlives the scenes whose loops its voices play.

    //==============================================================================
    // Objects the processor owns. The message thread builds and changes them;
    // the sampler plays on the audio thread (DalkoSampler says which call runs where).
    juce::UndoManager undoManager { 1000000, 99 };
    juce::AudioProcessorValueTreeState apvts;
    GlobalUiSettings globalUiSettings;
    DalkoSampler sampler;
    juce::AudioFormatManager formatManager;

    /** Every edit the editor makes to the patterns. Message thread. */
    PatternEdits patternEdits { *this };

    /** How the audio thread's pauses nest now, and how many there were.
        Message thread, or a host thread holding it. */
    AudioPause::State audioPauses;

    /** Keeps the audio thread out of processBlock for the caller's scope;
        nested pauses suspend processing once (see AudioPause). */
    AudioPause pauseAudio() { return AudioPause (*this, audioPauses); }

    //==============================================================================
    // The loop and the twelve patterns. The message thread writes them (loads,
    // restores, PatternEdits, the timer), with processing suspended where the
    // audio thread reads them; the audio thread reads them, and writes
    // activePattern on a MIDI pattern switch.
    juce::String sampleFileName;
    juce::String sampleFilePath;
    std::array<PatternScene, numScenes> scenes;
    std::array<std::atomic<bool>, numScenes> padLocks {};
    std::atomic<int> activePattern { 0 };
    /** SHUFFLE, RANDOMIZE and fresh banks; message thread. */
    std::mt19937 shuffleRng;

    //==============================================================================
    // Requests and flags between threads, each "writer -> reader".
    std::atomic<bool> resliceActivePending { false };      ///< listener (any thread) -> timer, taken by exchange
    std::atomic<bool> bpmDirty { false };                  ///< listener (any thread) -> timer, taken by exchange
    std::atomic<bool> resliceOthersPending { false };      ///< listener (any thread) -> timer, taken by exchange
    std::array<std::atomic<bool>, numScenes> sceneReslicePending {}; ///< listener (any thread) -> timer, taken by exchange
    std::atomic<bool> playbackSnapshotPending { false };   ///< listener (any thread) -> timer, taken by exchange
    std::array<std::atomic<bool>, numScenes> playbackSnapshotTaken {}; ///< listener (any thread) -> timer
    std::array<PlaybackValues, numScenes> playbackBefore {}; ///< the listener holding playbackBeforeBusy -> timer, after playbackSnapshotTaken
    std::atomic<bool> padJumpRecorded { false };           ///< listener (message thread) -> PatternEdits' gesture close and presets
    int padJumpIndex = 0;                                  ///< with padJumpRecorded; message thread only
    std::atomic<bool> restoringState { false };            ///< restore and preset (message thread) -> listener (any thread)
    std::atomic<bool> editScopeGlobal { false };           ///< editor, restore -> listener (any thread), marker edits
    std::atomic<bool> auditionRequest { false };           ///< editor -> audio thread, taken by exchange
    std::atomic<bool> freeRunRequest { false };            ///< editor -> audio thread

    //==============================================================================
    // What the editor's refresh reads, each "writer -> reader".
    std::atomic<int> lastTriggeredSlice { -1 };            ///< audio thread -> refresh
    std::atomic<double> hostBpm { 120.0 };                 ///< audio thread -> refresh
    std::atomic<bool> freeRunRunning { false };            ///< audio thread -> refresh
    std::atomic<bool> stopKeyHeld { false };               ///< audio thread -> refresh; a restore clears it
    std::atomic<bool> sampleMissing { false };             ///< loads and restores (message thread) -> refresh
    std::atomic<int> uiSliceCount { 0 };                   ///< message thread -> refresh
    std::atomic<int> slicingVersion { 0 };                 ///< message thread -> refresh: a new overview to draw
    /** The waveform overview: the message thread writes it under thumbLock,
        the refresh copies it out under the same lock. */
    juce::CriticalSection thumbLock;
    juce::Array<std::pair<float, float>> thumbPeaks;
    juce::Array<int> thumbSliceStarts;
    int thumbLength = 1;

    /** The pattern the host parameters show, as far as the timer knows.
        Message thread only (the timer and PatternEdits::showActivePattern). */
    int lastMirroredPattern = 0;

    //==============================================================================
    // Audio-thread state. The audio thread alone reads and writes it, except
    // where a line says otherwise; the tests read some of it.
    double currentSampleRate = 44100.0;                    ///< prepareToPlay writes it, processing stopped
    bool auditionPlaying = false;                          ///< a load stops it, processing suspended
    double auditionPos = 0.0;
    double auditionIncrement = 1.0;
    bool gateHeld = false;
    int lastBlockPattern = -1;                             ///< prepareToPlay resets it, processing stopped
    /** CHANCE draws. */
    juce::Random chanceRng;

    //==============================================================================
    // The live values of the fifteen host parameters, owned by apvts; any
    // thread reads them.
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

    // Audio-thread state nothing else reads: the gate's note and start, the
    // block clock, PLAY's free run and the host's transport followed from
    // block to block (prepareToPlay resets it, processing stopped).
    int gateNote = -1;
    juce::int64 gateStartSample = 0;
    juce::int64 sampleCounter = 0;
    bool freeRunActive = false;
    double freeRunBeat = 0.0;
    HostTransport hostTransport;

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
