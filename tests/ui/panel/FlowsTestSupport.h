#pragma once

// Shared helpers of the refresh, marker-editing and file-flow tests: a door
// into the panel's timer and chooser seam, a real processor with its real
// editor, a chooser stand-in, a repaint counter and a few probes of what the
// waveform view shows.

#include "ui/widgets/WidgetTestSupport.h"

#include "PluginProcessor.h"
#include "ui/panel/DalkoEditorContent.h"

#include "support/AudioFixtures.h"
#include "support/MessageLoop.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

/** Befriended by the panel: ticks its refresh and reaches the file flows'
    private handlers and chooser seam. */
struct DalkoEditorFlowsTestAccess
{
    using Launcher = std::function<void (juce::FileChooser&, int, std::function<void (const juce::File&)>)>;

    static void tick (DalkoEditorContent& panel)                          { panel.timerCallback(); }
    static int timerInterval (DalkoEditorContent& panel)                  { return panel.getTimerInterval(); }
    static juce::File startFolder (const DalkoEditorContent& panel)       { return panel.defaultLoadStartDir(); }
    static void setLauncher (DalkoEditorContent& panel, Launcher l)       { panel.chooserLauncher = std::move (l); }
    static void menuResult (DalkoEditorContent& panel, int result)        { panel.handleLoadFolderMenuResult (result); }
};

namespace dalko::test
{
    /** The panel inside an editor window. */
    inline DalkoEditorContent& panelOf (juce::AudioProcessorEditor& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* panel = dynamic_cast<DalkoEditorContent*> (child))
                return *panel;

        throw std::logic_error ("the editor holds no panel");
    }

    /** A real processor with the real editor the host would get. The editor
        goes first, as a host closes it before it deletes the plug-in. */
    struct EditorRig
    {
        explicit EditorRig (bool openNow = true)
        {
            if (openNow)
                open();
        }

        /** Opens the editor, as the host does on createEditor. */
        void open()
        {
            editor.reset (processor.createEditor());
            content = &panelOf (*editor);
        }

        DalkoEditorContent& panel()   { return *content; }
        void tick()                   { DalkoEditorFlowsTestAccess::tick (*content); }

        DalkoAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        DalkoEditorContent* content = nullptr;
    };

    /** Stands in for the dialogs: records every chooser the panel launches and
        answers the latest when the test says so. */
    struct ChooserStandIn
    {
        struct Launch
        {
            juce::FileChooser* chooser = nullptr;
            int flags = 0;
            std::function<void (const juce::File&)> onResult;
        };

        explicit ChooserStandIn (DalkoEditorContent& p) : panel (p)
        {
            DalkoEditorFlowsTestAccess::setLauncher (panel, [this] (juce::FileChooser& c, int flags,
                                                                    std::function<void (const juce::File&)> onResult)
            {
                launches.push_back ({ &c, flags, std::move (onResult) });
            });
        }

        ~ChooserStandIn() { DalkoEditorFlowsTestAccess::setLauncher (panel, nullptr); }

        /** Answers the last chooser launched, as the dialog would on closing. */
        void answer (const juce::File& chosen)
        {
            ASSERT_FALSE (launches.empty());
            auto onResult = launches.back().onResult;
            onResult (chosen);
        }

        DalkoEditorContent& panel;
        std::vector<Launch> launches;
    };

    /** Records every repaint of a component and of everything inside it
        while it is installed: each repaint of a visible child reaches the
        cached image of its visible ancestors. The component owns (and on
        stop() deletes) the image, so the areas live in a shared list. Install
        it only around code that does not paint. */
    class RepaintCounter
    {
    public:
        explicit RepaintCounter (juce::Component& c) : comp (c)
        {
            comp.setCachedComponentImage (new Recorder (areas));
            areas->clear();   // installing repaints the whole component once
        }

        ~RepaintCounter() { stop(); }

        void stop()
        {
            if (std::exchange (installed, false))
                comp.setCachedComponentImage (nullptr);
        }

        const std::vector<juce::Rectangle<int>>& repaints() const { return *areas; }

    private:
        using Areas = std::shared_ptr<std::vector<juce::Rectangle<int>>>;

        struct Recorder : juce::CachedComponentImage
        {
            explicit Recorder (Areas a) : areas (std::move (a)) {}
            void paint (juce::Graphics&) override {}
            bool invalidateAll() override                              { areas->push_back ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
            bool invalidate (const juce::Rectangle<int>& area) override { areas->push_back (area); return true; }
            void releaseResources() override {}
            Areas areas;
        };

        juce::Component& comp;
        Areas areas = std::make_shared<std::vector<juce::Rectangle<int>>>();
        bool installed = true;
    };

    /** Counts the host notifications of every parameter. */
    struct ParameterNotifications : juce::AudioProcessorListener
    {
        explicit ParameterNotifications (juce::AudioProcessor& p) : processor (p)  { processor.addListener (this); }
        ~ParameterNotifications() override                                        { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        std::vector<int> changed;
    };

    /** Runs the message loop until the condition holds or ms have passed. */
    inline bool runUntil (const std::function<bool()>& condition, int ms = 3000)
    {
        return runMessageLoopUntil (condition, ms);
    }

    /** A two-second mono loop at 44.1 kHz with a click on every beat of one
        bar (four slices when cut by transients). */
    inline juce::File writeBeatLoop (const TempFolder& folder, const juce::String& name, int spacing = 22050,
                                     int length = 88200)
    {
        auto file = folder.file (name);
        EXPECT_TRUE (writeWav (file, 1, length, 44100.0, 16, clickTrain (spacing)));
        return file;
    }

    /** The same beat loop as Ogg Vorbis, through JUCE's own encoder. */
    inline juce::File writeOggBeatLoop (const TempFolder& folder, const juce::String& name)
    {
        auto file = folder.file (name);
        EXPECT_TRUE (writeAudio<juce::OggVorbisAudioFormat> (file, 1, 88200, 44100.0, 16, clickTrain (22050)));
        return file;
    }

    /** A file named like audio that holds text. */
    inline juce::File writeTextAsWav (const TempFolder& folder, const juce::String& name)
    {
        auto file = folder.file (name);
        EXPECT_TRUE (file.replaceWithText ("this is not audio, only its name says so\n"));
        return file;
    }

    inline std::vector<int> toVector (const juce::Array<int>& a) { return { a.begin(), a.end() }; }

    inline std::vector<int> sliceStartsOf (DalkoAudioProcessor& p, int scene)
    {
        auto& data = p.scenes[(size_t) scene].sample;
        return data != nullptr ? toVector (data->sliceStarts) : std::vector<int>();
    }

    inline std::vector<int> stepsOf (DalkoAudioProcessor& p, int scene)
    {
        return toVector (p.scenes[(size_t) scene].steps);
    }

    /** Every pattern's steps, for before/after comparisons. */
    inline std::vector<std::vector<int>> allSteps (DalkoAudioProcessor& p)
    {
        std::vector<std::vector<int>> steps;
        for (int s = 0; s < DalkoAudioProcessor::numScenes; ++s)
            steps.push_back (stepsOf (p, s));
        return steps;
    }

    /** The marker lines a render of the waveform view shows, as the x of the
        leftmost pixel of each run of lit pixels along a row near its top,
        above the waveform's columns, where only markers (blue, or spark for
        the bounds of the played slice) are drawn on the dark ground. */
    inline std::vector<int> markerColumnsShown (const juce::Image& view)
    {
        std::vector<int> xs;
        bool inRun = false;

        for (int x = 0; x < view.getWidth(); ++x)
        {
            const auto c = view.getPixelAt (x, 3);
            const bool marker = juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) > 0x40;
            if (marker && ! inRun)
                xs.push_back (x);
            inRun = marker;
        }

        return xs;
    }

    /** Whether a render of the waveform view shows any overview column. */
    inline bool showsWaveformColumns (const juce::Image& view)
    {
        const juce::Colour column (0xff3a6f7e);
        const int mid = view.getHeight() / 2;
        for (int x = 0; x < view.getWidth(); ++x)
            if (colourNear (view.getPixelAt (x, mid), column, 8))
                return true;
        return false;
    }

    /** The waveform view's RELOCATE/REPLACE button. */
    inline juce::Button* relocateButtonOf (juce::Component& waveform)
    {
        for (auto* child : waveform.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "RELOCATE/REPLACE")
                return b;
        return nullptr;
    }
}
