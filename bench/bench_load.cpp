// Loading a loop against a plain decode of the same file, in the same run.
// The file is a 60 s stereo 44.1 kHz 16-bit WAV of decaying hits written to
// a temporary folder. Only warm decodes count in the baseline: the file is in
// the page cache and the decoder has run once before any decode is timed. The load benchmark also reports how long processing
// stayed suspended, seen from a thread that polls like the plug-in client's
// audio callback does (under the callback lock).
#include <benchmark/benchmark.h>

#include "PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    const juce::File& loopFile()
    {
        static const juce::File file = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("dalko-bench-loop", ".wav");
            const int rate = 44100, length = 60 * rate;
            juce::AudioBuffer<float> buffer (2, length);
            juce::Random random (7);
            for (int i = 0; i < length; ++i)
            {
                const int t = i % 5512; // sixteenths at 120 BPM
                const float env = std::exp (-(float) t / 600.0f);
                const float hit = (i / 5512) % 4 == 0 ? std::sin ((float) t * 0.01f) : random.nextFloat() * 2.0f - 1.0f;
                buffer.setSample (0, i, 0.7f * env * hit);
                buffer.setSample (1, i, 0.6f * env * hit);
            }

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (f.createOutputStream().release(), rate, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (buffer, 0, length);
            return f;
        }();
        return file;
    }

    struct RemoveLoopAtExit
    {
        ~RemoveLoopAtExit() { loopFile().deleteFile(); }
    };

    double seconds (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

    double decodeOnce (juce::AudioFormatManager& formats)
    {
        const auto start = Clock::now();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (loopFile()));
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return seconds (Clock::now() - start);
    }

    /** Polls isSuspended under the callback lock, as the plug-in client's
        audio callback does, and keeps the longest suspended stretch. */
    struct SuspensionWatch
    {
        explicit SuspensionWatch (DalkoAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}
        ~SuspensionWatch() { finish(); }

        /** Stops polling; returns the longest suspension in seconds. */
        double finish()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
            return longest.load();
        }

        void run()
        {
            bool wasSuspended = false;
            Clock::time_point since;
            while (! stop.load())
            {
                bool suspended;
                {
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    suspended = processor.isSuspended();
                }
                const auto now = Clock::now();
                if (suspended && ! wasSuspended)
                    since = now;
                if (! suspended && wasSuspended)
                    longest = std::max (longest.load(), seconds (now - since));
                wasSuspended = suspended;
                std::this_thread::yield();
            }
        }

        DalkoAudioProcessor& processor;
        std::atomic<bool> stop { false };
        std::atomic<double> longest { 0.0 };
        std::thread thread;
    };
}

static void BM_PlainDecode (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    decodeOnce (formats); // untimed: the first decode reads the file from disk
    for (auto _ : state)
        state.SetIterationTime (decodeOnce (formats));
}

static void BM_LoadFreshBank (benchmark::State& state)
{
    static RemoveLoopAtExit cleanup;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Argument 0: the default scenes (TRANSIENT); 1: every scene in GRID mode.
    DalkoAudioProcessor p;
    if (state.range (0) == 1)
        for (auto& scene : p.scenes)
            scene.sliceMode.store (true);
    p.loadFile (loopFile(), DalkoAudioProcessor::freshBank); // warm the page cache and the heap
    decodeOnce (formats); // untimed: the baseline's first decode is cold too

    double loadTotal = 0.0, decodeTotal = 0.0;
    double longestSuspension = 0.0;
    {
        SuspensionWatch watch (p);
        for (auto _ : state)
        {
            // The baseline decode runs between loads, so both see the same machine load.
            state.PauseTiming();
            decodeTotal += decodeOnce (formats);
            state.ResumeTiming();

            const auto start = Clock::now();
            const auto result = p.loadFile (loopFile(), DalkoAudioProcessor::freshBank);
            const double t = seconds (Clock::now() - start);
            loadTotal += t;
            state.SetIterationTime (t);
            if (result != DalkoAudioProcessor::LoadResult::loaded)
                state.SkipWithError ("load failed");
        }
        longestSuspension = watch.finish();
    }

    state.counters["load_vs_decode"] = loadTotal / std::max (decodeTotal, 1e-12);
    state.counters["suspended_max_us"] = longestSuspension * 1e6;
    state.counters["slices"] = p.uiSliceCount.load();
}

BENCHMARK (BM_PlainDecode)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (BM_LoadFreshBank)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);
