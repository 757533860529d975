#pragma once

// One plug-in instance with its real editor window on the (Xvfb) desktop, for
// the pad, transport and undo tests: controls are clicked and dragged through
// the window's peer, loops are loaded from real files, and blocks are rendered
// as a host would.

#include "ui/panel/DalkoEditorContent.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorAccess.h"
#include "ui/widgets/WidgetTestSupport.h"

#include "PluginProcessor.h"
#include "engine/UndoActions.h"

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

/** Befriended by the panel: puts a stand-in in place of the pad menu and
    ticks the panel's 33 ms refresh. */
struct DalkoPadPanelTestAccess
{
    using MenuPresenter = std::function<void (const juce::PopupMenu&, std::function<void (int)>)>;

    static void setPadMenuPresenter (DalkoEditorContent& panel, MenuPresenter presenter)
    {
        panel.padMenuPresenter = std::move (presenter);
    }

    static void refresh (DalkoEditorContent& panel) { panel.timerCallback(); }
};

namespace dalko::test
{
    /** The per-pattern settings in the order the mirror writes them. */
    inline const juce::StringArray& patternParameterIds()
    {
        static const juce::StringArray ids { "threshold", "gridDiv", "bars", "sliceMode", "pitch",
                                             "reverse", "attack", "release", "chance", "pitchPreserve" };
        return ids;
    }

    /** One scene's ten settings as the plain values of their parameters. */
    inline std::vector<float> sceneSettings (const PatternScene& s)
    {
        return { s.threshold.load(), (float) s.gridDiv.load(), (float) s.bars.load(), s.sliceMode.load() ? 1.0f : 0.0f,
                 s.pitch.load(), s.reverse.load() ? 1.0f : 0.0f, s.attack.load(), s.release.load(),
                 s.chance.load(), s.pitchPreserve.load() ? 1.0f : 0.0f };
    }

    /** True when two plain values of a parameter are the same setting. */
    inline bool sameSetting (DalkoAudioProcessor& p, const juce::String& id, float a, float b)
    {
        auto* parameter = p.apvts.getParameter (id);
        return std::abs (parameter->convertTo0to1 (a) - parameter->convertTo0to1 (b)) < 1.0e-3f;
    }

    inline ::testing::AssertionResult settingsAre (DalkoAudioProcessor& p, int pattern, const std::vector<float>& expected)
    {
        const auto actual = sceneSettings (p.scenes[(size_t) pattern]);
        const auto& ids = patternParameterIds();
        for (int k = 0; k < ids.size(); ++k)
            if (! sameSetting (p, ids[k], actual[(size_t) k], expected[(size_t) k]))
                return ::testing::AssertionFailure() << "pattern " << pattern + 1 << " " << ids[k] << " is "
                                                     << actual[(size_t) k] << ", expected " << expected[(size_t) k];
        return ::testing::AssertionSuccess();
    }

    inline juce::Array<int> steps (std::initializer_list<int> values) { return juce::Array<int> (values); }

    /** The actions of the undo manager's newest transaction. */
    inline juce::Array<const juce::UndoableAction*> currentTransaction (juce::UndoManager& um)
    {
        juce::Array<const juce::UndoableAction*> actions;
        um.getActionsInCurrentTransaction (actions);
        return actions;
    }

    template <typename Action>
    int countOf (const juce::Array<const juce::UndoableAction*>& actions)
    {
        int n = 0;
        for (auto* a : actions)
            if (dynamic_cast<const Action*> (a) != nullptr)
                ++n;
        return n;
    }

    /** Pointer events for one editor window through its peer, as the window
        system sends them (a pen source, as the widget tests use). All windows
        share one clock, and a window is raised before it gets events: the
        tests may keep two editors open, and X would give a covered one none. */
    class WindowMouse
    {
    public:
        explicit WindowMouse (juce::Component& window) : comp (window)
        {
            comp.setTopLeftPosition (40, 40);
            comp.addToDesktop (0);
            comp.setVisible (true);
        }

        ~WindowMouse()
        {
            if (lastWindow() == &comp)
                lastWindow() = nullptr;
            comp.removeFromDesktop();
        }

        void move (juce::Point<float> p)    { send (p, modifiers); }
        void drag (juce::Point<float> p)    { send (p, modifiers); }

        void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            modifiers = mods;
            send (p, modifiers);
        }

        void release (juce::Point<float> p)
        {
            modifiers = modifiers.withoutMouseButtons();
            send (p, modifiers);
        }

        void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            move (p);
            press (p, mods);
            release (p);
            pause();
        }

        /** Leaves enough (event) time that the next press starts a new click. */
        void pause() { clock() += 2000; }

    private:
        static juce::int64& clock()
        {
            static juce::int64 t = juce::Time::currentTimeMillis();
            return t;
        }

        static juce::Component*& lastWindow()
        {
            static juce::Component* w = nullptr;
            return w;
        }

        void send (juce::Point<float> p, juce::ModifierKeys mods)
        {
            auto* peer = comp.getPeer();
            ASSERT_NE (peer, nullptr);

            if (std::exchange (lastWindow(), &comp) != &comp)
            {
                comp.toFront (false);
                juce::Thread::sleep (20);
            }

            clock() += 30;
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, p, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, clock());
        }

        juce::Component& comp;
        juce::ModifierKeys modifiers;
    };

    class PadPanelHarness
    {
    public:
        static constexpr double sampleRate = 44100.0;
        static constexpr int blockSize = 512;

        PadPanelHarness()
        {
            processor.prepareToPlay (sampleRate, blockSize);
            editor.reset (processor.createEditor());

            for (auto* child : editor->getChildren())
                if (auto* p = dynamic_cast<DalkoEditorContent*> (child))
                    panel = p;

            mouse = std::make_unique<WindowMouse> (*editor);
        }

        ~PadPanelHarness()
        {
            mouse.reset();
            editor.reset();
        }

        /** Writes a mono loop of evenly spaced clicks and loads it as LOAD would. */
        DalkoAudioProcessor::LoadResult loadLoop (int numClicks = 8, int length = 44100)
        {
            auto file = files.file ("loop-" + juce::String (++loads) + ".wav");
            writeWav (file, 1, length, sampleRate, 16, clickTrain (length / numClicks));
            return processor.loadFile (file, DalkoAudioProcessor::freshBank);
        }

        /** The centre of a control in window coordinates. */
        juce::Point<float> centreOf (juce::Component& c) const
        {
            return editor->getLocalPoint (&c, c.getLocalBounds().toFloat().getCentre());
        }

        // Each user action below first lets the panel's 33 ms refresh run, as
        // it always does between two actions of a hand: it enables the undo
        // arrows and sets the toggles from the engine.
        void click (juce::Component& c)
        {
            refreshPanel();
            mouse->click (centreOf (c));
        }

        void rightClick (juce::Component& c)
        {
            refreshPanel();
            mouse->click (centreOf (c), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        }

        /** A knob gesture: press on the dial, drag up by dy window pixels in
            steps (down for negative dy), release. */
        void dragKnob (juce::Slider& knob, int dy)
        {
            auto p = editor->getLocalPoint (&knob, juce::Point<float> ((float) knob.getWidth() * 0.5f, (float) knob.getHeight() * 0.3f));
            refreshPanel();
            mouse->move (p);
            mouse->press (p);
            const int stepsCount = juce::jmax (1, std::abs (dy) / 4);
            for (int k = 1; k <= stepsCount; ++k)
                mouse->drag (p.translated (0.0f, -(float) dy * (float) k / (float) stepsCount));
            mouse->release (p.translated (0.0f, -(float) dy));
            mouse->pause();
        }

        /** A point of the window where the panel itself, no control, is hit. */
        juce::Point<float> emptyPanelPoint() const
        {
            for (int y = 4; y < panel->getHeight(); y += 3)
                for (int x = 4; x < panel->getWidth(); x += 3)
                    if (panel->getComponentAt (x, y) == panel)
                        return editor->getLocalPoint (panel, juce::Point<float> ((float) x, (float) y));

            ADD_FAILURE() << "no empty spot on the panel";
            return {};
        }

        void pressOnEmptyPanel()
        {
            refreshPanel();
            mouse->click (emptyPanelPoint());
        }

        /** One audio block rendered on a thread of its own, as a host's audio
            thread would; the MIDI is delivered at sample 0. */
        juce::AudioBuffer<float> renderBlock (std::initializer_list<juce::MidiMessage> events = {}, int numSamples = blockSize)
        {
            juce::AudioBuffer<float> buffer (2, numSamples);
            juce::MidiBuffer midi;
            for (const auto& e : events)
                midi.addEvent (e, 0);

            std::thread audio ([&] { processor.processBlock (buffer, midi); });
            audio.join();
            return buffer;
        }

        /** Switches the active pattern by MIDI note 36 + index. */
        void midiSelect (int index)
        {
            renderBlock ({ juce::MidiMessage::noteOn (1, 36 + index, (juce::uint8) 100) });
            renderBlock ({ juce::MidiMessage::noteOff (1, 36 + index) });
        }

        /** One tick of the processor's timer (re-slices, snapshots, the mirror). */
        void tickProcessor() { DalkoProcessorTestAccess::tick (processor); }

        /** Writes the parameters' pending values into the parameter tree, as
            its own timer does now and then. */
        void flushParameterTree() { processor.apvts.copyState(); }

        void refreshPanel() { DalkoPadPanelTestAccess::refresh (*panel); }

        /** Captures the next pad menus instead of showing them. */
        void captureMenus()
        {
            DalkoPadPanelTestAccess::setPadMenuPresenter (*panel, [this] (const juce::PopupMenu& m, std::function<void (int)> cb)
            {
                lastMenu = m;
                lastMenuCallback = std::move (cb);
                ++menusShown;
            });
        }

        /** Opens pad i's menu with a right click and picks the item with this id. */
        void choosePadMenuItem (int pad, int itemId)
        {
            rightClick (panel->padButtons[(size_t) pad]);
            ASSERT_TRUE (lastMenuCallback != nullptr);
            auto cb = std::exchange (lastMenuCallback, nullptr);
            cb (itemId);
        }

        PatternScene& scene (int i) { return processor.scenes[(size_t) i]; }

        TempFolder files;
        int loads = 0;
        DalkoAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        DalkoEditorContent* panel = nullptr;
        std::unique_ptr<WindowMouse> mouse;

        juce::PopupMenu lastMenu;
        std::function<void (int)> lastMenuCallback;
        int menusShown = 0;
    };
}
