// The three roads into loadFile, through the real processor and its real
// editor: a drop on the waveform, the LOAD chooser and the relocate chooser
// (answered through the panel's chooser seam), the bank policy of each, and
// the unsupported-file banner.
#include "FlowsTestSupport.h"

#include "support/ProcessorFingerprint.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

using namespace dalko::test;

namespace
{
    const std::vector<int> marked { 3, -1, 2, 1 };

    /** Two loops on disk and a processor with its editor. */
    struct PanelFlowFiles : ::testing::Test
    {
        TempFolder folder;
        juce::File beat = writeBeatLoop (folder, "beat.wav");
        juce::File other = writeBeatLoop (folder, "other.wav", 11025);
        EditorRig rig;
        DalkoAudioProcessor& p = rig.processor;
        DalkoEditorContent& panel = rig.panel();
        WaveformDisplay& view = panel.waveform;
    };

    /** Puts the editor's window on the display without its OpenGL context:
        JUCE 7.0.5's X11 context never frees the visual it looks up (the
        sanitizer stage's leak check reports it), and its render thread crawls
        under the sanitizers. A window that already holds a cached image
        counts as attached, so the context stays off; the image goes in
        between the new peer (which detaches) and showing it. */
    void showWithoutOpenGL (juce::Component& window)
    {
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (0);
        window.setBufferedToImage (true);
        window.setVisible (true);
    }

    juce::Point<float> inEditor (juce::AudioProcessorEditor& editor, juce::Component& c, juce::Point<float> local)
    {
        return editor.getLocalPoint (&c, local);
    }
}

TEST_F (PanelFlowFiles, ALoopDroppedOnTheWaveformShowsAfterOneTickAndItsMarkersEditAndUndo)
{
    auto& editor = *rig.editor;
    showWithoutOpenGL (editor);
    DesktopMouse mouse (editor);   // the editor's window, on the display
    ASSERT_EQ (juce::OpenGLContext::getContextAttachedTo (editor), nullptr);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    // The windowing system's drag and drop, as the peer receives it.
    juce::ComponentPeer::DragInfo drag;
    drag.files = { beat.getFullPathName() };
    drag.position = inEditor (editor, view, view.getLocalBounds().getCentre().toFloat()).roundToInt();
    EXPECT_TRUE (peer->handleDragMove (drag)) << "the waveform takes audio files";
    EXPECT_TRUE (peer->handleDragDrop (drag));
    ASSERT_TRUE (runUntil ([&] { return p.sampleFileName == "beat.wav"; }));

    rig.tick();
    EXPECT_EQ (panel.fileLabel.getText(), "beat.wav   |   4 slices");

    const auto starts = sliceStartsOf (p, 0);
    const auto shown = render (view);
    savePng (shown, "flows-dropped-loop");
    ASSERT_EQ (markerColumnsShown (shown).size(), starts.size());
    EXPECT_TRUE (showsWaveformColumns (shown));

    // Drag the third marker 60 pixels to the right, into the silence after
    // its click (no crossing there: it stays where it was let go).
    const auto stepsBefore = allSteps (p);
    const float width = (float) view.getWidth();
    const float from = (float) starts[2] / 88200.0f * width;
    const float to = from + 60.0f;

    p.undoManager.beginNewTransaction();   // what the panel's press listener does
    mouse.move (inEditor (editor, view, { from, 60.0f }));
    mouse.press (inEditor (editor, view, { from, 60.0f }));
    mouse.drag (inEditor (editor, view, { from + 30.0f, 60.0f }));
    mouse.drag (inEditor (editor, view, { to, 60.0f }));
    mouse.release (inEditor (editor, view, { to, 60.0f }));

    const auto edited = sliceStartsOf (p, 0);
    ASSERT_EQ (edited.size(), starts.size());
    EXPECT_NEAR (edited[2], to / width * 88200.0f, 88200.0f / width + 1.0f);
    EXPECT_EQ (edited[1], starts[1]);
    EXPECT_EQ (edited[3], starts[3]);
    EXPECT_EQ (allSteps (p), stepsBefore) << "a move keeps every arrangement";

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (sliceStartsOf (p, 0), starts);
    rig.tick();
    mouse.leave();   // no marker drawn hovered
    EXPECT_EQ (markerColumnsShown (render (view)), markerColumnsShown (shown)) << "the view shows the slices undone";
}

// The windowing system's drag of an .ogg loop: the waveform takes it and the
// loop loads, as a WAV does.
TEST_F (PanelFlowFiles, AnOggLoopDroppedOnTheWaveformLoads)
{
    const auto ogg = writeOggBeatLoop (folder, "break.ogg");
    auto& editor = *rig.editor;
    showWithoutOpenGL (editor);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    juce::ComponentPeer::DragInfo drag;
    drag.files = { ogg.getFullPathName() };
    drag.position = inEditor (editor, view, view.getLocalBounds().getCentre().toFloat()).roundToInt();
    EXPECT_TRUE (peer->handleDragMove (drag)) << "the waveform takes Ogg Vorbis";
    EXPECT_TRUE (peer->handleDragDrop (drag));
    ASSERT_TRUE (runUntil ([&] { return p.sampleFileName == "break.ogg"; }));

    EXPECT_FALSE (p.sampleMissing.load());
    ASSERT_NE (p.scenes[0].sample, nullptr);
    EXPECT_NEAR (p.scenes[0].sample->source->buffer.getNumSamples(), 88200, 2048);
    rig.tick();
    EXPECT_TRUE (panel.fileLabel.getText().startsWith ("break.ogg   |   ")) << panel.fileLabel.getText();
    EXPECT_FALSE (WidgetTestProbe::timerRunning (view)) << "no banner";
    editor.removeFromDesktop();
}

TEST_F (PanelFlowFiles, AnUnreadableFileRaisesTheBannerWithItsNameAndChangesNothing)
{
    view.onFileDropped (beat);
    rig.tick();
    const auto engine = fingerprint (p);
    const auto plain = render (view);

    // The banner shows exactly what the view shows for this file name.
    const auto bannerFor = [this] (const juce::String& name)
    {
        const auto before = render (view);
        view.showUnsupportedFile (name);
        const auto after = render (view);
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                if (after.getPixelAt (x, y) != before.getPixelAt (x, y))
                    return false;
        return true;
    };

    view.onFileDropped (writeTextAsWav (folder, "notes.wav"));
    EXPECT_EQ (fingerprint (p), engine) << "the engine is untouched";
    savePng (render (view), "flows-unsupported-banner");
    EXPECT_TRUE (bannerFor ("notes.wav"));
    EXPECT_TRUE (WidgetTestProbe::timerRunning (view));
    EXPECT_EQ (WidgetTestProbe::timerInterval (view), 3000);
    EXPECT_FALSE (bannerFor ("some other name.wav")) << "the comparison sees the name";

    // A second one at once: its own name, and a fresh 3000 ms.
    view.onFileDropped (writeTextAsWav (folder, "second.flac"));
    EXPECT_EQ (fingerprint (p), engine);
    EXPECT_TRUE (bannerFor ("second.flac"));
    EXPECT_EQ (WidgetTestProbe::timerInterval (view), 3000);

    rig.tick();
    EXPECT_TRUE (bannerFor ("second.flac")) << "a refresh with nothing new leaves the banner";

    WidgetTestProbe::fireTimer (view);
    const auto ended = render (view);
    for (int y = 0; y < ended.getHeight(); y += 3)
        for (int x = 0; x < ended.getWidth(); x += 3)
            ASSERT_EQ (ended.getPixelAt (x, y), plain.getPixelAt (x, y)) << "the banner ended at (" << x << ", " << y << ")";
}

TEST_F (PanelFlowFiles, ALoopWhoseNameIsNotUtf8IsRefusedWithTheReasonShown)
{
    view.onFileDropped (beat);
    rig.tick();
    const auto engine = fingerprint (p);

    // The bytes "caf\xe9.wav" on disk, handed over as JUCE names them.
    TempFolder odd;
    writeWav (odd.file ("plain.wav"), 1, 4000);
    const auto raw = odd.folder.getFullPathName().toStdString() + "/caf\xe9.wav";
    ASSERT_EQ (std::rename (odd.file ("plain.wav").getFullPathName().toRawUTF8(), raw.c_str()), 0);
    const auto dropped = odd.folder.findChildFiles (juce::File::findFiles, false)[0];

    view.onFileDropped (dropped);
    EXPECT_EQ (fingerprint (p), engine) << "the engine is untouched";
    const auto shown = render (view);

    view.showBanner ("UNSUPPORTED FILE NAME", "rename the file with UTF-8 characters only");
    const auto expected = render (view);
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            ASSERT_EQ (shown.getPixelAt (x, y), expected.getPixelAt (x, y)) << "at (" << x << ", " << y << ")";
}

TEST_F (PanelFlowFiles, EachRoadLoadsWithItsBankPolicy)
{
    enum class Before { nothing, loaded, missing };
    enum class Road { drop, load, relocate };
    struct Case
    {
        const char* what;
        Before before;
        Road road;
        bool keepsPatterns;
    };

    const Case cases[] = {
        { "a drop before any load",        Before::nothing, Road::drop,     false },
        { "a drop while a loop is loaded", Before::loaded,  Road::drop,     false },
        { "a drop while it is missing",    Before::missing, Road::drop,     true },
        { "LOAD while a loop is loaded",   Before::loaded,  Road::load,     false },
        { "LOAD while it is missing",      Before::missing, Road::load,     false },
        { "relocating with another loop",  Before::missing, Road::relocate, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A processor of its own for each case, with the stand-in on its panel.
        EditorRig fresh;
        ChooserStandIn standIn (fresh.panel());
        auto& q = fresh.processor;
        auto& freshView = fresh.panel().waveform;

        if (c.before != Before::nothing)
        {
            ASSERT_EQ (q.loadFile (beat, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
        }

        // Pattern 6 active, pattern 3 locked, every pattern's steps marked:
        // what a fresh bank replaces and keepPatterns keeps.
        q.activePattern = 5;
        q.padLocks[2] = true;
        for (auto& scene : q.scenes)
            scene.steps = juce::Array<int> (marked.data(), (int) marked.size());

        if (c.before == Before::missing)
        {
            ASSERT_EQ (q.loadFile (folder.file ("gone.wav"), DalkoAudioProcessor::keepPatterns), DalkoAudioProcessor::LoadResult::missing);
        }

        fresh.tick();

        if (c.road == Road::drop)
        {
            freshView.onFileDropped (other);
        }
        else
        {
            if (c.road == Road::load)
                fresh.panel().loadButton.onClick();
            else
            {
                auto* relocate = relocateButtonOf (freshView);
                ASSERT_NE (relocate, nullptr);
                ASSERT_TRUE (relocate->isVisible()) << "offered only while the file is missing";
                relocate->onClick();
            }

            ASSERT_EQ (standIn.launches.size(), 1u);
            EXPECT_EQ (standIn.launches[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
            standIn.answer (other);
        }

        EXPECT_EQ (q.sampleFileName, "other.wav");
        EXPECT_FALSE (q.sampleMissing.load());

        if (c.keepsPatterns)
        {
            EXPECT_EQ (q.activePattern.load(), 5);
            for (int k = 0; k < 12; ++k)
                EXPECT_EQ (stepsOf (q, k), marked) << "pattern " << k + 1;
        }
        else
        {
            EXPECT_EQ (q.activePattern.load(), 0);
            const std::vector<int> inOrder { 0, 1, 2, 3, 4, 5, 6, 7 };
            EXPECT_EQ (stepsOf (q, 0), inOrder) << "pattern 1 plays the slices in order";
            EXPECT_EQ (stepsOf (q, 2), marked) << "the locked pattern keeps its steps";
            for (int k : { 1, 5, 11 })
            {
                auto steps = stepsOf (q, k);
                std::sort (steps.begin(), steps.end());
                EXPECT_EQ (steps, inOrder) << "pattern " << k + 1;
            }
        }

        fresh.tick();
        EXPECT_EQ (fresh.panel().fileLabel.getText(), "other.wav   |   8 slices");
        EXPECT_FALSE (relocateButtonOf (freshView)->isVisible());
    }
}

TEST_F (PanelFlowFiles, ChoosersLoadOnlyAnExistingFileFromTheChooserLastOpened)
{
    ChooserStandIn choosers (panel);
    ASSERT_EQ (p.loadFile (beat, DalkoAudioProcessor::freshBank), DalkoAudioProcessor::LoadResult::loaded);
    rig.tick();
    const auto engine = fingerprint (p);

    panel.loadButton.onClick();
    ASSERT_EQ (choosers.launches.size(), 1u);
    EXPECT_EQ (choosers.launches[0].chooser, panel.fileChooser.get());

    struct Case { const char* what; juce::File chosen; };
    const Case nothingToLoad[] = {
        { "cancelled", juce::File() },
        { "a folder", folder.folder },
        { "a file gone since it was chosen", folder.file ("vanished.wav") },
    };

    for (const auto& c : nothingToLoad)
    {
        choosers.answer (c.chosen);
        EXPECT_EQ (fingerprint (p), engine) << c.what;
        EXPECT_FALSE (WidgetTestProbe::timerRunning (view)) << c.what << ": no banner";
    }

    choosers.answer (writeTextAsWav (folder, "notes.aif"));
    EXPECT_EQ (fingerprint (p), engine);
    EXPECT_TRUE (WidgetTestProbe::timerRunning (view)) << "the banner";

    // RELOCATE/REPLACE while LOAD's chooser is open replaces it: only the
    // relocate chooser's answer counts.
    ASSERT_EQ (p.loadFile (folder.file ("gone.wav"), DalkoAudioProcessor::keepPatterns), DalkoAudioProcessor::LoadResult::missing);
    rig.tick();
    panel.loadButton.onClick();
    view.onRelocate();
    ASSERT_EQ (choosers.launches.size(), 3u);
    EXPECT_EQ (choosers.launches[2].chooser, panel.fileChooser.get());

    const auto missing = fingerprint (p);
    choosers.launches[1].onResult (other);
    EXPECT_EQ (fingerprint (p), missing) << "the replaced LOAD chooser's answer is dropped";

    const auto stepsBefore = allSteps (p);
    choosers.answer (other);
    EXPECT_EQ (p.sampleFileName, "other.wav");
    EXPECT_EQ (allSteps (p), stepsBefore) << "relocating keeps the patterns";
}
