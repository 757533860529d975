#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <ostream>
#include <vector>

/** An offline host for tests: a play head the test steers and a render loop
    that feeds any juce::AudioProcessor (our own processor or a hosted plug-in
    instance) in blocks of chosen sizes, with MIDI at chosen samples.
    Depends on JUCE only, so the hosting tests can build it too. */
namespace dalko::test
{
    /** How a host reports its transport to a plug-in. */
    enum class TransportReporting
    {
        exact,            // every block: tempo, exact beat position, time in samples
        ticks1920,        // the beat position rounded down to 1/1920 beat (Ardour's VST3)
        timeOnly,         // time in samples but no beat position (Ardour's LV2, as JUCE reads it)
        tempoOnly,        // neither a beat position nor a time
        onChange,         // a whole position, sent only in blocks where it changes
        onChangeTimeOnly  // time only, sent only where it changes (jalv, as JUCE reads it)
    };

    const char* toString (TransportReporting reporting);
    /** The reporting named by toString(), or exact for an unknown name. */
    TransportReporting transportReportingFromString (const juce::String& name);
    inline void PrintTo (TransportReporting reporting, std::ostream* os) { *os << toString (reporting); }

    /** A transport whose tempo, beat position, time and playing state the
        test sets, reported as completely as the test chooses. advance() moves
        the position like a playing host would. */
    class OfflinePlayHead : public juce::AudioPlayHead
    {
    public:
        /** False: getPosition() reports nothing at all. */
        bool hasPosition = true;
        /** False: the position carries no tempo. */
        bool hasBpm = true;
        /** False: the position carries no beat position. */
        bool hasPpq = true;
        /** True: the position carries timeInSamples. */
        bool hasTime = false;
        /** Above 0: the beat position is rounded down to this many ticks per beat. */
        int ppqTicksPerBeat = 0;
        /** True: a block that continues the previous one (same playing state
            and tempo, position moved on by exactly the previous block) reports
            nothing. */
        bool reportOnlyOnChange = false;

        double bpm = 120.0;
        double ppq = 0.0;
        juce::int64 timeInSamples = 0;
        bool playing = false;

        /** Sets the four reporting switches above as a host of that kind does. */
        void reportLike (TransportReporting reporting);

        juce::Optional<PositionInfo> getPosition() const override;

        /** The host calls this before each block: it decides whether the block
            reports a position when reportOnlyOnChange is set. */
        void beginBlock (int numSamples, double sampleRate);

        /** Moves the beat position and time on by numSamples when playing. */
        void advance (int numSamples, double sampleRate);

    private:
        bool reportsThisBlock = true;
        bool previousKnown = false;
        bool previousPlaying = false;
        double previousBpm = 0.0;
        double expectedPpq = 0.0;
        juce::int64 expectedTime = 0;
    };

    /** One MIDI event at an absolute sample of the rendered session. */
    struct TimedMidi
    {
        juce::int64 sample = 0;
        juce::MidiMessage message;
    };

    /** Drives a processor block by block. Everything the render loop needs is
        allocated up front, so a test may count allocations across render(). */
    class OfflineHost
    {
    public:
        /** Sets the output layout (mono or stereo, no input), installs the
            play head and prepares the processor. */
        OfflineHost (juce::AudioProcessor& processor, double sampleRate, int numOutputChannels, int maximumBlockSize = 4096);
        ~OfflineHost();

        /** Renders output.getNumSamples() samples into output (cleared first),
            in blocks whose sizes cycle through blockSizes. midi must be sorted
            by sample; its samples count from this call's first sample. Like a
            host, skips (silences) blocks while the processor is suspended, and
            holds the processor's callback lock around each block. */
        void render (juce::AudioBuffer<float>& output, const std::vector<int>& blockSizes,
                     const std::vector<TimedMidi>& midi = {});

        /** Convenience: a new buffer of numSamples rendered as above. */
        juce::AudioBuffer<float> render (int numSamples, const std::vector<int>& blockSizes,
                                         const std::vector<TimedMidi>& midi = {});

        /** Called before each block with the block's first sample (counted from
            the start of the session) and its length; may steer the play head
            or the processor. */
        std::function<void (juce::int64 blockStart, int blockSize)> beforeBlock;

        OfflinePlayHead playHead;

        double getSampleRate() const noexcept { return sampleRate; }
        int getNumChannels() const noexcept { return numChannels; }
        /** Samples rendered since construction. */
        juce::int64 getPosition() const noexcept { return position; }

    private:
        juce::AudioProcessor& processor;
        double sampleRate;
        int numChannels;
        int maxBlock;
        juce::int64 position = 0;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midiBlock;
    };

    /** One change of a host's transport: from the first block that starts at
        or after session sample atSample, the transport plays (or stands) at
        timeline sample `timeline`. */
    struct TransportChange
    {
        juce::int64 atSample = 0;
        bool playing = false;
        juce::int64 timeline = 0;
    };

    /** Steers host's play head through changes (sorted by atSample) from its
        beforeBlock: the host's beat 0 lies at timeline sample 0 and the tempo
        stays that of the play head, so each block's exact beat position is
        its timeline sample × bpm / 60 / sample rate. */
    void followTimeline (OfflineHost& host, std::vector<TransportChange> changes);

    /** Stopped, then playing from timeline sample `from` at session sample
        hostStart, then at session sample `relocation` a jump to timeline
        sample `to`. A host reporting neither a beat position nor a time
        cannot show a jump: for tempoOnly the transport instead stops at
        `relocation` and starts again from the top 20480 samples later (and
        starts from the top at hostStart too). */
    std::vector<TransportChange> startAndRelocate (TransportReporting reporting, juce::int64 hostStart, juce::int64 from,
                                                   juce::int64 relocation, juce::int64 to);

    /** A timeline as text, "atSample:playing:timeline" joined by commas, and back. */
    juce::String toString (const std::vector<TransportChange>& changes);
    std::vector<TransportChange> timelineFromString (const juce::String& text);

    /** One note-on or note-off at a session sample, on channel 1. */
    TimedMidi noteOn (juce::int64 sample, int note, int velocity = 100, int channel = 1);
    TimedMidi noteOff (juce::int64 sample, int note, int channel = 1);
}
