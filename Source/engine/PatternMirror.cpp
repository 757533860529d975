#include "PluginProcessor.h"

// Message thread: the active pattern shown in the host parameters, and the
// waveform overview the editor draws.

#if defined (__SSE__) || defined (_M_X64)
 #include <immintrin.h>
 #define DALKO_THUMB_SSE 1
#endif

namespace
{
    constexpr int thumbBins = 1024;

    // The parameter tree's names for a parameter's child and its value.
    const juce::Identifier paramIdProperty ("id");
    const juce::Identifier paramValueProperty ("value");

    /** Extremes of x[0..n) folded into lo and hi. A value replaces an extreme
        only when it compares greater (smaller), so NaN changes nothing. */
    void foldMinMax (const float* x, int n, float& lo, float& hi) noexcept
    {
        int i = 0;
       #if DALKO_THUMB_SSE
        if (n >= 8)
        {
            // max_ps (v, acc) returns acc when either is NaN: the scalar rule below.
            __m128 lo0 = _mm_set1_ps (lo), lo1 = lo0, hi0 = _mm_set1_ps (hi), hi1 = hi0;
            for (; i + 8 <= n; i += 8)
            {
                const __m128 a = _mm_loadu_ps (x + i), b = _mm_loadu_ps (x + i + 4);
                hi0 = _mm_max_ps (a, hi0);
                hi1 = _mm_max_ps (b, hi1);
                lo0 = _mm_min_ps (a, lo0);
                lo1 = _mm_min_ps (b, lo1);
            }
            float l[8], h[8];
            _mm_storeu_ps (l, lo0);
            _mm_storeu_ps (l + 4, lo1);
            _mm_storeu_ps (h, hi0);
            _mm_storeu_ps (h + 4, hi1);
            for (int k = 0; k < 8; ++k)
            {
                lo = l[k] < lo ? l[k] : lo;
                hi = h[k] > hi ? h[k] : hi;
            }
        }
       #endif
        for (; i < n; ++i)
        {
            const float v = x[i];
            hi = v > hi ? v : hi;
            lo = v < lo ? v : lo;
        }
    }
}

void DalkoAudioProcessor::mirrorActivePatternToApvts()
{
    const int a = juce::jlimit (0, numScenes - 1, activePattern.load());
    auto& scene = scenes[(size_t) a];

    // The mirror only shows a pattern: none of its writes is an edit, and none
    // may enter the undo history. The parameter tree would record them there
    // at its next flush, so each value the mirror changes goes into the tree
    // at once, without undo. An edit of the user's that the tree has not
    // flushed yet, on a parameter the mirror is about to change, is recorded
    // first, as the flush would have; one that cannot be recorded now (during
    // undo and redo, or off the message thread) is left to the flush.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = mm != nullptr
                              && (mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager());
    juce::UndoManager* const history = onMessageThread && ! restoringState.load()
                                    && ! undoManager.isPerformingUndoRedo() ? &undoManager : nullptr;

    const bool wasMirroring = mirroringPattern.exchange (true);

    // Each write reaches the parameter listener at once, but only when the
    // parameter's value changes: the pattern takes the parameter's resulting
    // value here as well, so a value between the parameter's steps lands on
    // its step whatever the parameter showed before. Every value is read just
    // before its own write.
    const auto show = [this, &scene, history] (const char* id, float normalised)
    {
        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr)
            return;

        const auto& current = *apvts.getRawParameterValue (id);
        auto tree = apvts.state.getChildWithProperty (paramIdProperty, parameter->paramID);
        const auto inTree = [&tree] { return (float) tree.getProperty (paramValueProperty); };

        const float before = current.load();
        const bool pendingEdit = tree.isValid() && tree.hasProperty (paramValueProperty) && inTree() != before;

        // Recorded early only when the write surely changes the value: a
        // pending edit the write leaves in place keeps its place in the gesture.
        if (pendingEdit && history != nullptr
            && normalisedValuesDiffer (*parameter, parameter->convertFrom0to1 (normalised), before))
            tree.setProperty (paramValueProperty, before, history);

        parameter->setValueNotifyingHost (normalised);
        applyParamToScene (parameter->paramID, scene);

        const float after = current.load();
        if (tree.isValid() && after != before && inTree() == before)
            tree.setProperty (paramValueProperty, after, nullptr);
    };
    const auto showValue = [this, &show] (const char* id, float value)
    {
        if (auto* parameter = apvts.getParameter (id))
            show (id, parameter->convertTo0to1 (value));
    };

    showValue ("threshold", scene.threshold.load (std::memory_order_relaxed));

    if (auto* gridDiv = apvts.getParameter ("gridDiv"))
    {
        const int k = gridDiv->getNumSteps();
        show ("gridDiv", k < 2 ? 0.0f : (float) scene.gridDiv.load (std::memory_order_relaxed) / (float) (k - 1));
    }

    showValue ("bars", (float) scene.bars.load (std::memory_order_relaxed));
    show ("sliceMode", scene.sliceMode.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
    showValue ("pitch", scene.pitch.load());
    show ("reverse", scene.reverse.load() ? 1.0f : 0.0f);
    showValue ("attack", scene.attack.load());
    showValue ("release", scene.release.load());
    showValue ("chance", scene.chance.load());
    show ("pitchPreserve", scene.pitchPreserve.load() ? 1.0f : 0.0f);

    mirroringPattern.store (wasMirroring);

    DalkoSampleData::Ptr data = scene.sample;
    uiSliceCount.store (data != nullptr ? data->sliceStarts.size() : 0);
    rebuildWaveformThumb (data);
    ++slicingVersion;
}

void DalkoAudioProcessor::rebuildWaveformThumb (DalkoSampleData::Ptr data)
{
    if (data == nullptr || data->source == nullptr)
        return;

    const auto& buffer = data->source->buffer;
    const int numChannels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();

    juce::Array<std::pair<float, float>> peaks;
    peaks.insertMultiple (0, { 0.0f, 0.0f }, thumbBins);

    if (length > 0 && numChannels > 0)
    {
        const double w = length * (1.0 / thumbBins);
        for (int b = 0; b < thumbBins; ++b)
        {
            const int s = (int) (b * w);
            const int e = std::min ((int) ((b + 1) * w), length);
            if (s >= e)
                continue;

            // Both start at 0; the comparisons leave NaN samples out.
            float lo = 0.0f, hi = 0.0f;
            for (int ch = 0; ch < numChannels; ++ch)
                foldMinMax (buffer.getReadPointer (ch) + s, e - s, lo, hi);
            peaks.setUnchecked (b, { lo, hi });
        }
    }

    juce::Array<int> starts (data->sliceStarts);

    {
        const juce::ScopedLock sl (thumbLock);
        thumbPeaks.swapWith (peaks);
        thumbSliceStarts.swapWith (starts);
        thumbLength = std::max (length, 1);
    }
    // The previous lists are freed here, outside the lock.
}
