/*
 * Builds saved states as XML text, wraps each with stateBlock and gives it to setStateInformation,
 * then checks what the processor holds afterwards. A table pairs each text with whether it must be
 * restored, and one loop walks it, timing the restore together with the save that follows. The two
 * other tests look closer at states that are accepted: one at what becomes of each step, the other
 * at a full bank saved by one processor and restored by a second. Cases at a limit read it from
 * XmlTextChecks, so they move with it.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "engine/SceneStringCodec.h"
#include "engine/XmlTextChecks.h"
#include "support/AudioFixtures.h"
#include "support/HostileFixtures.h"
#include "support/OfflineHost.h"
#include "support/ProcessorFingerprint.h"
#include "support/TestLoops.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

using namespace dalko::test;
using namespace dalko::test::hostile;

// Saved states crafted to make the parser or the next save work far harder
// than their size: each is refused with nothing changed, or restored with
// what a pattern can hold, and the restore and the next save stay quick and
// small whatever the state holds.

namespace
{
    std::string repeated (const std::string& s, int n)
    {
        // Reserving the final length first spares the large cases repeated reallocation. n must
        // not be negative, as the cast to size_t would turn it into a huge size.
        std::string r;
        r.reserve (s.size() * (size_t) n);
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    }

    // Pattern 4 is written into the root because a fresh bank leaves pattern 0 active, so a
    // restored state shows. These attributes count too: the root has one of its own and PARAM has
    // two.
    std::string state (const std::string& rootAttributes, const std::string& children = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters dalkoActivePattern=\"4\" " + rootAttributes
             + "><PARAM id=\"gain\" value=\"-3\"/>" + children + "</Parameters>";
    }

    struct StateCase
    {
        const char* name;
        // A function rather than a string, so a text of megabytes exists only while its own case
        // runs.
        std::function<std::string()> text;
        // True asks for pattern 4 and bounded step lists, false for an unchanged fingerprint.
        bool restored;
    };

    // The root is a level itself, so maxDepth nested elements make one level too many and maxDepth
    // - 1 just fit. In the quoted case "/>" is only attribute text: all 20 elements stay open,
    // which makes 21 levels with the root, though a plain count of closers would see none. The
    // attribute case stops eight short of the limit to leave room for those state() writes.
    // 999,999 times "1," and a last "1" make exactly 1,000,000 steps.
    const StateCase stateCases[] = {
        { "30,000 nested elements", [] { return state ("", repeated ("<a>", 30000) + repeated ("</a>", 30000)); }, false },
        { "nested one deeper than allowed",
          [] { const int n = XmlTextChecks::stateLimits.maxDepth; return state ("", repeated ("<a>", n) + repeated ("</a>", n)); }, false },
        { "nesting hidden behind quoted closers",
          [] { return state ("", repeated ("<a b=\"/>\">", 20) + repeated ("</a>", 20)); }, false },
        { "100,000 attributes", [] { std::string a; for (int i = 0; i < 100000; ++i) a += "a" + std::to_string (i) + "=\"1\" "; return state (a); }, false },
        { "1,000,000 entities", [] { return state ("dalkoFile=\"/" + repeated ("&amp;", 1000000) + "\""); }, false },
        { "a document type", [] { return "<!DOCTYPE Parameters [<!ENTITY e \"x\">]>" + state (""); }, false },
        // At the limits: restored, and still quick.
        { "as deep as allowed",
          [] { const int n = XmlTextChecks::stateLimits.maxDepth - 1; return state ("", repeated ("<a>", n) + repeated ("</a>", n)); }, true },
        { "as many attributes as allowed",
          [] { std::string a; for (int i = 0; i < XmlTextChecks::stateLimits.maxAttributes - 8; ++i) a += "a" + std::to_string (i) + "=\"1\" "; return state (a); }, true },
        { "as many entities as allowed, in one value",
          [] { return state ("dalkoFile=\"/" + repeated ("&amp;", XmlTextChecks::stateLimits.maxEntities) + "\""); }, true },
        { "1,000,000 steps in a pattern", [] { return state ("dalkoPatterns=\"" + repeated ("1,", 999999) + "1;2;3\""); }, true },
        { "1,000,000 patterns", [] { return state ("dalkoPatterns=\"" + repeated ("1;", 999999) + "1\""); }, true },
    };
}

TEST (HostileStates, EachIsRefusedOrRestoredQuicklyAndSmall)
{
    ASSERT_TRUE (! measuringCosts || peakMeasurementWorks());
    TempFolder tmp;
    const auto loop = tmp.file ("loop.wav");
    ASSERT_TRUE (writeWav (loop, 2, 44100));

    for (const auto& c : stateCases)
    {
        SCOPED_TRACE (c.name);
        // The text is built before the peak is reset and the clock started, so its own cost is not
        // charged to the processor.
        const auto data = stateBlock (c.text());

        DalkoAudioProcessor p;
        // A loaded loop gives a refused state something to destroy, and leaves pattern 0 active.
        ASSERT_EQ (p.loadFile (loop, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        const auto before = fingerprint (p);

        resetPeak();
        // Peak memory is judged by its growth from here, so neither the loaded loop nor an earlier
        // case counts against this one.
        const auto peakBefore = peakKb();
        const auto start = std::chrono::steady_clock::now();

        p.setStateInformation (data.getData(), (int) data.getSize());
        juce::MemoryBlock saved;
        p.getStateInformation (saved);

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const auto grownKb = peakKb() - peakBefore;
        if (measuringCosts)
        {
            EXPECT_LT (seconds, 1.0);
            // A few copies of the text at most (the largest is 2 MB).
            EXPECT_LT (grownKb, 32 * 1024) << "peak memory grew by " << grownKb << " kB";
        }

        if (c.restored)
        {
            // The 4 comes from state(); a restore that was silently skipped would still show 0.
            EXPECT_EQ (p.activePattern.load(), 4);
            for (const auto& scene : p.scenes)
                EXPECT_LE (scene.steps.size(), SceneStringCodec::maxStepsPerPattern);
        }
        else
        {
            EXPECT_EQ (fingerprint (p), before);
        }

        // Playing comes last because switching the sequencer on changes the processor, which would
        // spoil the fingerprint comparison. It runs for refused states as well: both must leave
        // something that renders eight blocks without a NaN or an infinity.
        OfflineHost host (p, 44100.0, 2, 512);
        setParameter (p, "seqOn", 1.0f);
        host.playHead.playing = true;
        const auto out = host.render (8 * 512, { 512 });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (HostileStates, AStepHeavyPatternKeepsWhatAPatternCanHoldInOrder)
{
    std::string steps;
    // Each seventh step is written as -5, the others as their own index, so a lost or moved step
    // shows at once.
    for (int k = 0; k < 200000; ++k)
        steps += std::to_string (k % 7 == 0 ? -5 : k) + ",";
    steps += "9";

    DalkoAudioProcessor p;
    const auto data = stateBlock (state ("dalkoPatterns=\"" + steps + ";3,,-1\""));
    p.setStateInformation (data.getData(), (int) data.getSize());

    const auto& kept = p.scenes[0].steps;
    // The list is cut at its end: 200,001 steps are written, and the final 9 is among those
    // dropped.
    ASSERT_EQ (kept.size(), SceneStringCodec::maxStepsPerPattern);
    // A negative step is kept as a rest, not removed: step 14 is written as -5 and read as -1,
    // while step 15 stays 15.
    for (int k = 0; k < kept.size(); ++k)
        ASSERT_EQ (kept[k], k % 7 == 0 ? -1 : k) << "step " << k;
    // The empty entry between the commas counts as a step of 0 and is not skipped, so the -1 stays
    // third.
    EXPECT_EQ (p.scenes[1].steps, (juce::Array<int> { 3, 0, -1 }));
}

TEST (HostileStates, TheLargestStateOfALongDenselySlicedLoopRestoresAsSaved)
{
    // A minute of loop sliced every 128 samples (the transient detector's
    // finest step) in all twelve patterns, with shuffled steps: far beyond a
    // real project, and still within every limit.
    TempFolder tmp;
    const auto loop = tmp.file ("minute.wav");
    const int length = 44100 * 60;
    ASSERT_TRUE (writeWav (loop, 1, length, 44100.0, 16, clickTrain (128)));

    DalkoAudioProcessor p;
    ASSERT_EQ (p.loadFile (loop, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    // The fixed seed gives the same steps on every run.
    std::mt19937 rng (7);
    for (auto& scene : p.scenes)
    {
        juce::Array<int> starts, steps;
        // 2,646,000 samples in strides of 128 give 20,672 starts, the last at 2,645,888.
        for (int s = 0; s < length; s += 128)
            starts.add (s);
        // Taking one off the remainder gives -1 to 20,670, so rests are mixed in with the slices.
        for (int k = 0; k < starts.size(); ++k)
            steps.add ((int) (rng() % (unsigned) starts.size()) - 1);
        scene.sample->sliceStarts = starts;
        scene.steps = steps;
    }
    // The path mixes 1,000 two-byte characters with three that XML must escape, so the comparison
    // below also covers encoding and escaping.
    p.sampleFilePath = loop.getFullPathName() + "/../" + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 1000) + "&\"<";

    const auto saved = stateOf (p);
    // Eight bytes stand before the text and one after it, as JUCE's copyXmlToBinary lays them out:
    // hence the offset of 8 and the length less 9.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
    EXPECT_LT ((size_t) text.getNumBytesAsUTF8(), XmlTextChecks::maxStateTextBytes / 4);
    ASSERT_TRUE (XmlTextChecks::withinParserLimits (text.toRawUTF8(), text.getNumBytesAsUTF8(), XmlTextChecks::stateLimits));

    // The second processor has loaded nothing, so whatever matches below came through the saved
    // block.
    DalkoAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (q.sampleFilePath, p.sampleFilePath);
    EXPECT_EQ (q.encodePatterns(), p.encodePatterns());
    EXPECT_EQ (q.activePattern.load(), p.activePattern.load());
}
