#include "support/OfflineHost.h"

namespace dalko::test
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        if (hasBpm)
            info.setBpm (bpm);
        if (hasPpq)
            info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    void OfflinePlayHead::advance (int numSamples, double sampleRate)
    {
        if (playing)
            ppq += numSamples * bpm / 60.0 / sampleRate;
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
        midiBlock.ensureSize (4096);
    }

    OfflineHost::~OfflineHost()
    {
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
            const int size = juce::jmin (juce::jlimit (1, maxBlock, blockSizes[nextSize]), total - done);
            nextSize = (nextSize + 1) % blockSizes.size();

            if (beforeBlock)
                beforeBlock (position, size);

            midiBlock.clear();
            while (nextEvent < midi.size() && midi[nextEvent].sample < done + size)
            {
                const auto& event = midi[nextEvent++];
                midiBlock.addEvent (event.message, (int) juce::jmax<juce::int64> (event.sample - done, 0));
            }

            // A block that refers to the preallocated storage, sized to this block.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, size);

            {
                const juce::ScopedLock sl (processor.getCallbackLock());

                if (processor.isSuspended())
                    view.clear();
                else
                    processor.processBlock (view, midiBlock);
            }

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

    TimedMidi noteOn (juce::int64 sample, int note, int velocity, int channel)
    {
        return { sample, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
    }

    TimedMidi noteOff (juce::int64 sample, int note, int channel)
    {
        return { sample, juce::MidiMessage::noteOff (channel, note) };
    }
}
