// A full repaint of the editor panel into an image with JUCE's software
// renderer, at scale 1.0 and 2.0, with a sliced loop on the waveform view.
//
// Counters (per repaint):
//   of_60hz_frame   repaint time over one 60 Hz frame (16.7 ms)
//   x_empty         repaint time over the repaint of an empty 820 x 620
//                   component that only fills its background, at the same
//                   scale and timed in the same iterations
//   empty_of_frame  the empty component's repaint over one 60 Hz frame
//   cpu_of_60hz_frame, cpu_x_empty
//                   the same two figures from the thread's CPU time, which
//                   a busy machine stretches less than the wall clock
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"
#include "ui/panel/DalkoEditorContent.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
    constexpr double frameSeconds = 1.0 / 60.0;

    /** Fills its whole area and has no children: the least a panel repaint costs. */
    struct EmptyPanel : juce::Component
    {
        EmptyPanel()
        {
            setOpaque (true);
            setSize (820, 620);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff080808)); }
    };

    /** A two-second loop's overview with sixteen slices, as the refresh hands it over. */
    void giveTheWaveformALoop (DalkoEditorContent& panel)
    {
        juce::Array<float> peaks;
        for (int bin = 0; bin < 1024; ++bin)
        {
            const auto envelope = std::exp (-(float) (bin % 64) / 12.0f);
            peaks.add (-0.9f * envelope);
            peaks.add (0.9f * envelope);
        }

        juce::Array<int> markers;
        for (int slice = 0; slice < 16; ++slice)
            markers.add (slice * 5512);

        panel.waveform.setWaveform (peaks, markers, 88200);
        panel.waveform.setActiveSlice (3);
    }

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    void repaint (juce::Component& c, juce::Image& image, float scale)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, false);
    }

    void panelRepaint (benchmark::State& state)
    {
        const auto scale = (float) state.range (0) / 10.0f;

        DalkoAudioProcessor processor;
        DalkoEditorContent panel (processor);
        giveTheWaveformALoop (panel);
        EmptyPanel empty;

        juce::Image image (juce::Image::ARGB, (int) std::lround (820.0f * scale), (int) std::lround (620.0f * scale), true);
        repaint (panel, image, scale);   // fonts and glyph caches warmed once, as after opening

        using Clock = std::chrono::steady_clock;
        double panelSeconds = 0.0, emptySeconds = 0.0, panelCpu = 0.0, emptyCpu = 0.0;

        for (auto _ : state)
        {
            const auto c0 = threadCpuSeconds();
            const auto e0 = Clock::now();
            repaint (empty, image, scale);
            const auto e1 = Clock::now();
            const auto c1 = threadCpuSeconds();
            repaint (panel, image, scale);
            const auto p1 = Clock::now();
            const auto c2 = threadCpuSeconds();
            emptyCpu += c1 - c0;
            panelCpu += c2 - c1;
            benchmark::DoNotOptimize (image.getPixelAt (0, 0));

            const double panelTime = std::chrono::duration<double> (p1 - e1).count();
            state.SetIterationTime (panelTime);
            panelSeconds += panelTime;
            emptySeconds += std::chrono::duration<double> (e1 - e0).count();
        }

        const auto n = (double) state.iterations();
        state.counters["of_60hz_frame"] = panelSeconds / n / frameSeconds;
        state.counters["x_empty"] = panelSeconds / emptySeconds;
        state.counters["empty_of_frame"] = emptySeconds / n / frameSeconds;
        state.counters["cpu_of_60hz_frame"] = panelCpu / n / frameSeconds;
        state.counters["cpu_x_empty"] = panelCpu / emptyCpu;
    }
}

// Scale in tenths: 10 is 1.0, 20 is 2.0.
BENCHMARK (panelRepaint)->Arg (10)->Arg (20)->UseManualTime()->Unit (benchmark::kMillisecond);
