/*
 * Feeds a processor block by block while simulating the transport a host would show it. For each
 * block, render() runs beforeBlock, gathers the MIDI, lets the play head decide whether it
 * reports, calls processBlock() and only then moves the play head on. followTimeline() occupies
 * the beforeBlock slot to start, stop and relocate the transport from a list of changes, which can
 * also be turned into text and back.
 */
#include "support/OfflineHost.h"

#include <cmath>

namespace dalko::test
{
    const char* toString (TransportReporting reporting)
    {
        switch (reporting)
        {
            case TransportReporting::exact:            return "exact";
            case TransportReporting::ticks1920:        return "ticks1920";
            case TransportReporting::timeOnly:         return "timeOnly";
            case TransportReporting::tempoOnly:        return "tempoOnly";
            case TransportReporting::onChange:         return "onChange";
            case TransportReporting::onChangeTimeOnly: return "onChangeTimeOnly";
        }
        return "exact";
    }

    TransportReporting transportReportingFromString (const juce::String& name)
    {
        // exact is missing from the list because the fallback below returns it anyway.
        for (auto r : { TransportReporting::ticks1920, TransportReporting::timeOnly, TransportReporting::tempoOnly,
                        TransportReporting::onChange, TransportReporting::onChangeTimeOnly })
            if (name == toString (r))
                return r;
        return TransportReporting::exact;
    }

    // Leaves hasPosition and hasBpm alone, so a test that switched the tempo off keeps it off
    // whichever reporting it picks.
    void OfflinePlayHead::reportLike (TransportReporting reporting)
    {
        using R = TransportReporting;
        hasPpq = reporting == R::exact || reporting == R::ticks1920 || reporting == R::onChange;
        hasTime = reporting != R::tempoOnly;
        ppqTicksPerBeat = reporting == R::ticks1920 ? 1920 : 0;
        reportOnlyOnChange = reporting == R::onChange || reporting == R::onChangeTimeOnly;
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
    {
        if (! hasPosition || ! reportsThisBlock)
            return {};

        PositionInfo info;
        if (hasBpm)
            info.setBpm (bpm);
        if (hasPpq)
        {
            // A tick-based timeline counts whole ticks; the nudge keeps exact
            // tick positions that arrive a rounding error low on their tick.
            const auto ticks = (double) ppqTicksPerBeat;
            // With 1920 ticks, ppq 0.5003 is 960.576 ticks, floored to 960 and reported as 0.5.
            // Zero ticks passes ppq through and avoids dividing by zero.
            info.setPpqPosition (ppqTicksPerBeat > 0 ? std::floor (ppq * ticks + 1.0e-6) / ticks : ppq);
        }
        if (hasTime)
        {
            info.setTimeInSamples (timeInSamples);
        }
        info.setIsPlaying (playing);
        return info;
    }

    void OfflinePlayHead::beginBlock (int numSamples, double sampleRate)
    {
        // Compares the transport with what the previous block predicted. The first block never
        // counts as continuing, so it always reports; a transport standing still does continue, so
        // it goes quiet. Beats get a tolerance because followTimeline() recomputes ppq from the
        // sample position, which can differ in the last bits from adding block by block.
        const bool continues = previousKnown && playing == previousPlaying && bpm == previousBpm
                               && timeInSamples == expectedTime && std::abs (ppq - expectedPpq) < 1.0e-9;
        reportsThisBlock = ! reportOnlyOnChange || ! continues;

        previousKnown = true;
        previousPlaying = playing;
        previousBpm = bpm;
        // The prediction must use the same arithmetic as advance(), or steady playback would look
        // like a jump. Playing 512 samples at 120 bpm and 48000 Hz predicts 512 samples and about
        // 0.02133 beats further on.
        expectedTime = timeInSamples + (playing ? numSamples : 0);
        expectedPpq = ppq + (playing ? numSamples * bpm / 60.0 / sampleRate : 0.0);
    }

    void OfflinePlayHead::advance (int numSamples, double sampleRate)
    {
        if (playing)
        {
            ppq += numSamples * bpm / 60.0 / sampleRate;
            timeInSamples += numSamples;
        }
    }

    OfflineHost::OfflineHost (juce::AudioProcessor& p, double rate, int channels, int maximumBlockSize)
        : processor (p), sampleRate (rate), numChannels (channels), maxBlock (maximumBlockSize),
          block (channels, maximumBlockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, maximumBlockSize);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (rate, maximumBlockSize);
        // Reserves event storage here, so that adding a block's MIDI in render() need not allocate
        // until this space is exceeded.
        midiBlock.ensureSize (4096);
    }

    OfflineHost::~OfflineHost()
    {
        // The play head is a member of this host, while the processor is only referenced and may
        // live on; it must not keep a pointer to it.
        processor.setPlayHead (nullptr);
    }

    void OfflineHost::render (juce::AudioBuffer<float>& output, const std::vector<int>& blockSizes,
                              const std::vector<TimedMidi>& midi)
    {
        jassert (! blockSizes.empty());
        output.clear();

        const int total = output.getNumSamples();
        size_t nextEvent = 0;
        size_t nextSize = 0;

        for (int done = 0; done < total;)
        {
            // Each size is held within 1 to maxBlock, so a 0 cannot stall the loop and a block
            // cannot outgrow the storage. The last block is cut to fit: size 512 over 1200 samples
            // gives 512, 512 and 176.
            const int size = juce::jmin (juce::jlimit (1, maxBlock, blockSizes[nextSize]), total - done);
            nextSize = (nextSize + 1) % blockSizes.size();

            if (beforeBlock)
                beforeBlock (position, size);

            midiBlock.clear();
            // Takes the events that fall before this block's end and makes them relative to its
            // start: sample 600 lands at offset 88 of the block starting at 512. A negative sample
            // goes to offset 0, and events at or past the end of the output are not sent.
            while (nextEvent < midi.size() && midi[nextEvent].sample < done + size)
            {
                const auto& event = midi[nextEvent++];
                midiBlock.addEvent (event.message, (int) juce::jmax<juce::int64> (event.sample - done, 0));
            }

            // Must follow beforeBlock, whose transport changes it judges, and precede
            // processBlock(), during which the processor may ask for the position.
            playHead.beginBlock (size, sampleRate);

            // A block that refers to the preallocated storage, sized to this block.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, size);

            {
                const juce::ScopedLock sl (processor.getCallbackLock());

                // A suspended block still uses up its MIDI and moves the transport and session
                // position on.
                if (processor.isSuspended())
                    view.clear();
                else
                    processor.processBlock (view, midiBlock);
            }

            // Output channels beyond the host's own stay silent from the clear above.
            for (int ch = 0; ch < juce::jmin (numChannels, output.getNumChannels()); ++ch)
                output.copyFrom (ch, done, view, ch, 0, size);

            playHead.advance (size, sampleRate);
            position += size;
            done += size;
        }
    }

    juce::AudioBuffer<float> OfflineHost::render (int numSamples, const std::vector<int>& blockSizes,
                                                  const std::vector<TimedMidi>& midi)
    {
        juce::AudioBuffer<float> output (numChannels, numSamples);
        render (output, blockSizes, midi);
        return output;
    }

    void followTimeline (OfflineHost& host, std::vector<TransportChange> changes)
    {
        // The callback owns the list and its place in it, so progress carries over between
        // render() calls. Installing it replaces an earlier beforeBlock.
        host.beforeBlock = [&host, changes = std::move (changes), next = (size_t) 0] (juce::int64 start, int) mutable
        {
            auto& head = host.playHead;
            // Changes take effect at block starts only: with blocks of 512, one at sample 1000
            // applies at 1024, where the timeline reads exactly the given value. If several are
            // due, the last wins.
            for (; next < changes.size() && changes[next].atSample <= start; ++next)
            {
                head.playing = changes[next].playing;
                head.timeInSamples = changes[next].timeline;
            }
            // Timeline sample 24000 at 120 bpm and 48000 Hz is beat 1.
            head.ppq = (double) head.timeInSamples * head.bpm / 60.0 / host.getSampleRate();
        };
    }

    std::vector<TransportChange> startAndRelocate (TransportReporting reporting, juce::int64 hostStart, juce::int64 from,
                                                   juce::int64 relocation, juce::int64 to)
    {
        // from and to play no part here; relocation 48000 stops the transport there and restarts
        // it at 68480.
        if (reporting == TransportReporting::tempoOnly)
            return { { 0, false, 0 }, { hostStart, true, 0 }, { relocation, false, 0 }, { relocation + 20480, true, 0 } };

        return { { 0, false, 0 }, { hostStart, true, from }, { relocation, true, to } };
    }

    juce::String toString (const std::vector<TransportChange>& changes)
    {
        juce::StringArray parts;
        // Playing from timeline 24000 at session sample 48000 becomes "48000:1:24000".
        for (const auto& c : changes)
            parts.add (juce::String (c.atSample) + ":" + (c.playing ? "1" : "0") + ":" + juce::String (c.timeline));
        return parts.joinIntoString (",");
    }

    std::vector<TransportChange> timelineFromString (const juce::String& text)
    {
        std::vector<TransportChange> changes;
        for (const auto& part : juce::StringArray::fromTokens (text, ",", ""))
        {
            const auto fields = juce::StringArray::fromTokens (part, ":", "");
            // Entries without exactly three fields are dropped, and only "1" means playing.
            if (fields.size() == 3)
                changes.push_back ({ fields[0].getLargeIntValue(), fields[1] == "1", fields[2].getLargeIntValue() });
        }
        return changes;
    }

    TimedMidi noteOn (juce::int64 sample, int note, int velocity, int channel)
    {
        // The cast selects JUCE's 0 to 127 velocity overload rather than the float one, which
        // expects 0 to 1.
        return { sample, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
    }

    TimedMidi noteOff (juce::int64 sample, int note, int channel)
    {
        return { sample, juce::MidiMessage::noteOff (channel, note) };
    }
}
