// The audio callback: transport, MIDI, sequencing, rendering and output gain.
// Audio thread only; nothing here allocates, locks or waits. JUCE's client
// holds its callback lock around each call.
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Notes split into three ranges: 35 is the stop key, 36 to 47 select patterns 0 to 11, and 48
    // upwards trigger slices from 0. Notes below 35 do nothing.
    constexpr int stopNote = 35;
    constexpr int firstPatternNote = 36;
    constexpr int firstSliceNote = 48;

    int clampScene (int index) noexcept
    {
        return juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, index);
    }

    bool isOn (const std::atomic<float>* param) noexcept
    {
        return param->load() > 0.5f;
    }

    // The loop length in beats, at four beats a bar. The floor of one bar keeps the result at 4 or
    // more, so it can serve as a divisor below.
    double loopBeatsOf (const DalkoSampleData& data) noexcept
    {
        return juce::jmax (data.bars.load (std::memory_order_relaxed), 1) * 4.0;
    }

    // Playback speed against the loop's own tempo: a 120 bpm loop under a 150 bpm host gives 1.25.
    // Without a sample 120 stands in, and the floor of 1 bpm prevents a division by zero.
    double tempoRatio (bool hostSync, double bpm, const DalkoSampleData* data) noexcept
    {
        if (! hostSync)
            return 1.0;

        const double loopBpm = data != nullptr ? data->bpm.load (std::memory_order_relaxed) : 120.0;
        return bpm / juce::jmax (loopBpm, 1.0);
    }
}

void DalkoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    buffer.clear();

    // The exchange comes first, so a request is used up even when there is no audition sample. A
    // request during playback starts again from the top.
    if (auditionRequest.exchange (false) && sampler.auditionSample != nullptr)
    {
        const auto* source = sampler.auditionSample->source.get();
        // File samples per output sample: a 48000 Hz file on a 96000 Hz host advances by 0.5.
        auditionIncrement = (source != nullptr ? source->sampleRate : 44100.0) / sampler.hostSampleRate;
        auditionPos = 0.0;
        auditionPlaying = true;
    }

    // Transport: what the host reports, mended where hosts report it only in part.
    auto* head = getPlayHead();
    const auto transport = hostTransport.nextBlock (head != nullptr ? head->getPosition() : juce::nullopt,
                                                    buffer.getNumSamples(), currentSampleRate);
    const double bpm = transport.bpm;
    const bool playing = transport.playing;
    const double ppq = transport.ppq;

    hostBpm.store (bpm);

    // Chosen before the MIDI loop, so a pattern note in this block leaves idx and scene alone. The
    // gate window and slice notes read activePattern again and follow the note at once.
    const int idx = clampScene (activePattern.load());
    auto& scene = scenes[(size_t) idx];
    const DalkoSampleData::Ptr sample = scene.sample;

    const float gainDb = gainParam->load();
    const bool hostSync = isOn (hostSyncParam);
    const bool seqOn = isOn (seqOnParam);
    const bool gate = isOn (playModeParam);

    const bool pitchPreserve = scene.pitchPreserve.load();
    const float chance = scene.chance.load();
    const double pitch = scene.pitch.load();
    const bool reverse = scene.reverse.load();
    const double attack = scene.attack.load();
    const double release = scene.release.load();

    const double rate = tempoRatio (hostSync, bpm, sample.get());
    const int n = buffer.getNumSamples();
    const double bps = transport.beatsPerSample;

    bool patternChanged = false;
    // A negative lastBlockPattern means there is no pattern to hand over from. Clearing gateHeld
    // here keeps a key held while leaving gate mode from counting as held on return.
    if (! gate)
    {
        patternChanged = lastBlockPattern >= 0 && lastBlockPattern != idx;
        gateHeld = false;
    }

    const bool hasSlices = sample != nullptr && ! sample->sliceStarts.isEmpty();

    // The window is in beats; offset is the sample in this block where windowStart falls.
    auto fireBlockWindow = [&] (double windowStart, double windowEnd, int offset)
    {
        fireStepsInWindow (scene.steps, windowStart, windowEnd, bps, sample, rate, pitchPreserve, pitch,
                           reverse, attack, release, chance, offset, n, SliceVoice::Origin::sequencer);
    };

    auto handOver = [&] (double positionBeats)
    {
        performPatternHandover (scene.steps, sample, positionBeats, rate, pitchPreserve, pitch, reverse,
                                attack, release, n);
    };

    // GATE: the gated pattern runs from the sample of its note-on, in host tempo.
    auto fireGateWindow = [&] (int from, int to)
    {
        if (! gateHeld || ! seqOn || to <= from || stopKeyHeld.load())
            return;

        auto& gated = scenes[(size_t) clampScene (activePattern.load())];
        const DalkoSampleData::Ptr gatedSample = gated.sample;
        if (gatedSample == nullptr)
            return;

        const double gatedRate = tempoRatio (hostSync, bpm, gatedSample.get());
        // Beats are counted from the note-on. If it came at sample 100 of this block, the window
        // from 100 to 512 starts at beat 0 and ends at 412 * bps. Each later window begins where
        // the previous one ended.
        fireStepsInWindow (gated.steps,
                           (double) (sampleCounter + from - gateStartSample) * bps,
                           (double) (sampleCounter + to - gateStartSample) * bps,
                           bps, gatedSample, gatedRate, gated.pitchPreserve.load(), gated.pitch.load(),
                           gated.reverse.load(), gated.attack.load(), gated.release.load(), gated.chance.load(),
                           from, n, SliceVoice::Origin::sequencer);
    };

    // Leaves freeRunRequest untouched, so if it is still set, the next freeRunStep starts over
    // from beat 0.
    auto stopFreeRun = [&]
    {
        freeRunActive = false;
        freeRunRunning.exchange (false);
    };

    // PLAY from the editor: runs without SEQ or a playing host, from beat 0 of the block it starts in.
    auto freeRunStep = [&]
    {
        if (! freeRunRequest.load())
        {
            if (freeRunActive)
                stopFreeRun();
            return;
        }

        if (! freeRunActive)
        {
            freeRunActive = true;
            freeRunRunning.exchange (true);
            freeRunBeat = 0.0;
        }

        // Without slices free run stays active, but its beat stands still.
        if (! hasSlices)
            return;

        if (patternChanged)
            handOver (freeRunBeat);

        // The window may cross the loop end; only the stored beat wraps. In a 4-beat loop, beat
        // 3.99 with a 0.02-beat block fires 3.99 to 4.01 and continues from 0.01.
        fireBlockWindow (freeRunBeat, freeRunBeat + n * bps, 0);
        freeRunBeat = std::fmod (freeRunBeat + n * bps, loopBeatsOf (*sample));
    };

    // MIDI, in buffer order; events before a gate change fire under the old gate.
    int last = 0;

    for (const auto metadata : midi)
    {
        const int pos = metadata.samplePosition;
        // Clamped so that the gate windows stay inside the block and together cover it once.
        const int cpos = juce::jlimit (0, n, pos);

        // Every event splits the gate window, whatever it is.
        if (gate && cpos > last)
        {
            fireGateWindow (last, cpos);
            last = cpos;
        }

        // Only notes act, and every note message is three bytes long.
        if (metadata.numBytes < 3)
            continue;

        // Dropping the low four bits makes notes on every MIDI channel act alike.
        const auto status = metadata.data[0] & 0xf0;
        const int note = metadata.data[1] & 0x7f;
        const int velocity = metadata.data[2] & 0x7f;

        // A note-on with velocity 0 is a note-off by MIDI convention, so it goes to the release
        // branch.
        if (status == 0x90 && velocity > 0)
        {
            if (note >= firstSliceNote)
            {
                auto& current = scenes[(size_t) clampScene (activePattern.load())];
                const DalkoSampleData::Ptr data = current.sample;
                const int slice = note - firstSliceNote;

                // Notes past the last slice are ignored: with 8 slices, 48 to 55 sound.
                if (data != nullptr && slice < data->sliceStarts.size())
                {
                    sampler.triggerSlice (data, slice, (float) velocity * (1.0f / 127.0f), rate,
                                          current.pitchPreserve.load(), current.pitch.load(), current.reverse.load(),
                                          current.attack.load(), current.release.load(), pos,
                                          SliceVoice::Origin::midi, 0.0);
                    lastTriggeredSlice.exchange (slice);
                }
            }
            else if (note >= firstPatternNote)
            {
                // Outside gate mode the sequencer takes up the new pattern in the next block, when
                // idx is read again.
                activePattern.exchange (note - firstPatternNote);

                if (gate && seqOn)
                {
                    // A second pattern key takes over the gate and restarts its beat count;
                    // releasing the first key then does nothing, because gateNote has changed.
                    gateHeld = true;
                    gateNote = note;
                    gateStartSample = sampleCounter + cpos;
                }
            }
            else if (note == stopNote)
            {
                stopKeyHeld.exchange (true);
                sampler.stopSequencerVoices (0.0f);
            }
        }
        else if (status == 0x80 || status == 0x90)
        {
            if (gate && gateHeld && note == gateNote)
            {
                gateHeld = false;
                sampler.stopSequencerVoices (0.0f);
            }

            if (note == stopNote)
                stopKeyHeld.exchange (false);
        }
    }

    if (gate)
    {
        // Covers the rest of the block after the last event, or the whole block when there was
        // none.
        fireGateWindow (last, n);

        if (gateHeld)
        {
            if (freeRunActive)
                stopFreeRun();
        }
        else
        {
            freeRunStep();
        }
    }
    else
    {
        // Read after the MIDI loop, so a stop key still held at the block's end blocks host-driven
        // steps for the whole block.
        const bool hostDrives = seqOn && playing && ! stopKeyHeld.load() && hasSlices;

        if (hostDrives)
        {
            const double w = ppq + n * bps;

            if (freeRunActive)
            {
                // Free run keeps going until the host's next loop boundary, then the host drives.
                const double loop = loopBeatsOf (*sample);
                // The first loop boundary at or after ppq. With a 4-beat loop, 7.99 and 8 both
                // give 8, while 8.01 gives 12.
                double U = std::ceil (ppq / loop - 1e-9) * loop;
                if (U < ppq)
                    U += loop;

                // Also true when bps is 0, since w then equals ppq, so the division below is never
                // reached with a zero divisor.
                if (U >= w)
                {
                    fireBlockWindow (freeRunBeat, freeRunBeat + n * bps, 0);
                    freeRunBeat += n * bps;
                }
                else
                {
                    // The boundary's sample in this block: 0.0078125 beats ahead at 1/24000 beat
                    // per sample is 187.5, so W is 187. Free run fills the samples before W and
                    // the host's window starts there.
                    const int W = (int) juce::jlimit (0.0, (double) n, std::trunc ((U - ppq) / bps));
                    fireBlockWindow (freeRunBeat, freeRunBeat + W * bps, 0);
                    stopFreeRun();
                    fireBlockWindow (U, w, W);
                }
            }
            else
            {
                if (patternChanged)
                    handOver (ppq);

                fireBlockWindow (ppq, w, 0);
            }
        }
        else
        {
            freeRunStep();
        }
    }

    // Advanced only after all windows have fired, because gateStartSample and the gate windows
    // measure from the block's first sample.
    sampleCounter += n;
    // Stores the pattern read at the block's start, not the current one, so a change made by MIDI
    // in this block is detected in the next.
    lastBlockPattern = idx;

    const int numChannels = buffer.getNumChannels();

    // With no voice and no audition sounding every rendered sample would be
    // 0 and nothing would move, so an idle block is left as cleared (silent,
    // and the gain below has nothing to scale).
    if (sample != nullptr && numChannels > 0 && n > 0 && (auditionPlaying || sampler.isSounding()))
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

        // The voices a chunk at a time, then the audition sample by sample:
        // the same sums, in the same order, as one sample of both at a time.
        constexpr int chunk = 256;
        float voicesLeft[chunk], voicesRight[chunk];

        for (int start = 0; start < n; start += chunk)
        {
            // The last chunk may be short: 600 samples render as 256, 256 and 88.
            const int m = std::min (chunk, n - start);
            sampler.renderBlock (voicesLeft, voicesRight, m);

            for (int i = 0; i < m; ++i)
            {
                const auto audition = auditionPlaying ? renderAuditionSample() : std::pair<float, float> {};

                left[start + i] += voicesLeft[i] + audition.first;
                if (right != nullptr)
                    right[start + i] += voicesRight[i] + audition.second;
            }
        }
    }

    // Decibels to linear gain: -6 dB is about 0.501, and -100 dB or less is full silence.
    const float g = gainDb > -100.0f ? std::pow (10.0f, gainDb * 0.05f) : 0.0f;
    // getWritePointer resets the buffer's cleared flag, so only a block that was rendered into
    // gets scaled.
    if (numChannels > 0 && ! buffer.hasBeenCleared())
        buffer.applyGain (g);
}
