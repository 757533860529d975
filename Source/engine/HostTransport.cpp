#include "HostTransport.h"

#include <cmath>

void HostTransport::reset() noexcept
{
    *this = HostTransport();
}

HostTransport::Block HostTransport::nextBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                               int numSamples, double sampleRate) noexcept
{
    Block block;

    if (! position.hasValue())
    {
        // Nothing reported: nothing has changed since the last block.
        if (followed)
        {
            block.bpm = last.bpm;
            block.playing = last.playing;
            block.ppq = last.playing ? lastEnd : last.ppq;
        }

        block.beatsPerSample = block.bpm / 60.0 / sampleRate;

        if (timeKnown && block.playing)
            timeEnd += numSamples;
    }
    else
    {
        if (const auto tempo = position->getBpm(); tempo.hasValue() && *tempo > 0.0)
            block.bpm = *tempo;

        block.playing = position->getIsPlaying();
        block.beatsPerSample = block.bpm / 60.0 / sampleRate;

        const bool continuing = followed && last.playing && block.playing;
        const auto time = position->getTimeInSamples();

        if (const auto ppq = position->getPpqPosition())
            block.ppq = *ppq;
        else if (time.hasValue())
            // Where the time runs on without a break the beats do too, tempo
            // changes included; after a jump, constant tempo from sample 0 is
            // the best guess there is.
            block.ppq = continuing && timeKnown && *time == timeEnd ? lastEnd : (double) *time * block.beatsPerSample;
        else
            block.ppq = continuing ? lastEnd : 0.0;

        // Even an exact host's position differs from the sum that ended the
        // last window by rounding, which fires a step on the block edge twice
        // or not at all; a tick-based one's by up to a tick.
        if (continuing && std::abs (block.ppq - lastEnd) < continuityBeats)
            block.ppq = lastEnd;

        timeKnown = time.hasValue();
        if (timeKnown)
            timeEnd = *time + (block.playing ? numSamples : 0);
    }

    // The same sum as the callback's window end, so that a continued window
    // starts exactly where the last one stopped.
    lastEnd = block.ppq + numSamples * block.beatsPerSample;
    last = block;
    followed = true;
    return block;
}
