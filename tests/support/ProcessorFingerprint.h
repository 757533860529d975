#pragma once

#include "PluginProcessor.h"

namespace dalko::test
{
    /** The processor's saved state block, as a host would store it. */
    inline juce::MemoryBlock stateOf (DalkoAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    /** Everything observable about a processor's engine state in one text:
        its saved state block, the file fields, the flags, the identity of each
        scene's data and the overview. Two equal fingerprints mean nothing
        changed. Message thread. */
    inline juce::String fingerprint (DalkoAudioProcessor& p)
    {
        juce::String text;
        text << stateOf (p).toBase64Encoding() << "|" << p.sampleFileName << "|" << p.sampleFilePath
             << "|missing " << (int) p.sampleMissing.load() << "|restoring " << (int) p.restoringState.load()
             << "|stop " << (int) p.stopKeyHeld.load() << "|active " << p.activePattern.load()
             << "|slices " << p.uiSliceCount.load() << "|version " << p.slicingVersion.load()
             << "|audition " << (int) p.auditionPlaying << "|undo " << (int) p.undoManager.canUndo();

        for (auto& scene : p.scenes)
        {
            text << "|data " << juce::String::toHexString ((juce::pointer_sized_int) scene.sample.get());
            if (scene.sample != nullptr)
                text << " bars " << scene.sample->bars.load() << " bpm " << scene.sample->bpm.load()
                     << " scores " << scene.sample->sliceScores.size();
        }

        const juce::ScopedLock sl (p.thumbLock);
        text << "|thumb " << p.thumbPeaks.size() << " " << p.thumbSliceStarts.size() << " " << p.thumbLength;
        return text;
    }
}
