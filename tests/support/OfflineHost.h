#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** An offline host for tests: a play head the test steers and a render loop
    that feeds any juce::AudioProcessor (our own processor or a hosted plug-in
    instance) in blocks of chosen sizes, with MIDI at chosen samples.
    Depends on JUCE only, so the hosting tests can build it too. */
namespace dalko::test
{
    /** A transport whose tempo, beat position and playing state the test sets.
        advance() moves the beat position like a playing host would. */
    class OfflinePlayHead : public juce::AudioPlayHead
    {
    public:
        /** False: getPosition() reports nothing at all. */
        bool hasPosition = true;
        /** False: the position carries no tempo. */
        bool hasBpm = true;
        /** False: the position carries no beat position. */
        bool hasPpq = true;

        double bpm = 120.0;
        double ppq = 0.0;
        bool playing = false;

        juce::Optional<PositionInfo> getPosition() const override;

        /** Moves the beat position on by numSamples when playing. */
        void advance (int numSamples, double sampleRate);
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

    /** One note-on or note-off at a session sample, on channel 1. */
    TimedMidi noteOn (juce::int64 sample, int note, int velocity = 100, int channel = 1);
    TimedMidi noteOff (juce::int64 sample, int note, int channel = 1);
}
