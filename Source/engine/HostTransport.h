#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Follows the host's transport from block to block and gives each block the
    tempo, playing state and beat position the sequencer runs on.

    A host that reports a whole, exact position every block is taken at its
    word. What real hosts leave out or round is mended:
    - no beat position: it is derived from the host's time in samples and the
      tempo, or, without a time, counted on from where the transport started;
    - a position sent only when it changes: a block that reports none goes on
      from where the last block ended, at its tempo and playing state;
    - a rounded beat position: a playing block that starts within
      continuityBeats of where the previous one ended starts where it ended,
      so that block windows neither overlap nor leave gaps. A larger jump (a
      loop, a relocation) starts afresh.

    Audio thread only: nothing here allocates, locks or waits. */
class HostTransport
{
public:
    /** One block's transport. */
    struct Block
    {
        /** The host's tempo, 120 when it reports none or one that is not positive. */
        double bpm = 120.0;
        bool playing = false;
        /** The beat, in quarter notes, at the block's first sample. */
        double ppq = 0.0;
        /** bpm / 60 / the sample rate. */
        double beatsPerSample = 0.0;
    };

    /** Far below any step, far above the rounding of a tick-based timeline
        (1/1920 of a beat). */
    static constexpr double continuityBeats = 1.0e-3;

    /** Forgets every earlier block: the next one is read as the first. */
    void reset() noexcept;

    /** The transport of the next block of numSamples, from what the host
        reports for it (nothing: no play head, or no position this block). */
    Block nextBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                     int numSamples, double sampleRate) noexcept;

private:
    bool followed = false;     // a block has been read since the last reset
    Block last;
    double lastEnd = 0.0;      // the beat at which the last block ended
    bool timeKnown = false;    // the host's time at which the last block ended is known
    juce::int64 timeEnd = 0;
};
