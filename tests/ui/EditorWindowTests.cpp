// The editor window: its scale table, host and user resizing, the one-shot
// nudge, and where the scale is remembered.
#include "EditorTestSupport.h"

#include "ui/widgets/WidgetTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace dalko::test;

namespace
{
    /** Records every size a component passes through. */
    struct SizeLog : juce::ComponentListener
    {
        explicit SizeLog (juce::Component& c) : comp (c) { comp.addComponentListener (this); }
        ~SizeLog() override { comp.removeComponentListener (this); }

        void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
        {
            if (wasResized)
                sizes.push_back ({ c.getWidth(), c.getHeight() });
        }

        juce::Component& comp;
        std::vector<juce::Point<int>> sizes;
    };

    void expectShownAt (DalkoAudioProcessor& p, DalkoAudioProcessorEditor& e, int width, int height)
    {
        EXPECT_EQ (e.getWidth(), width);
        EXPECT_EQ (e.getHeight(), height);

        const auto s = (float) width / 820.0f;
        EXPECT_FLOAT_EQ (panelScale (e), s);
        EXPECT_TRUE (DalkoEditorTestAccess::content (e).getTransform() == juce::AffineTransform::scale (s));
        EXPECT_EQ (DalkoEditorTestAccess::content (e).getBounds(), juce::Rectangle<int> (0, 0, 820, 620));
        EXPECT_EQ (DalkoEditorTestAccess::corner (e).getBounds(), juce::Rectangle<int> (width - 18, height - 18, 18, 18));
        EXPECT_EQ (storedScale (p), (double) s);

        if (auto* file = p.globalUiSettings.file.get())
        {
            // The file keeps the number as text, to fifteen significant digits.
            EXPECT_NEAR (file->getDoubleValue ("uiScale"), (double) s, 1.0e-12);
            EXPECT_EQ ((float) file->getDoubleValue ("uiScale"), s);
        }
    }
}

TEST (EditorWindow, ConstructionFacts)
{
    DalkoAudioProcessor p;
    p.apvts.state.removeProperty ("uiScale", nullptr);
    auto e = openEditor (p);
    ASSERT_NE (e, nullptr);

    EXPECT_TRUE (e->isOpaque());
    EXPECT_TRUE (e->isResizable());
    EXPECT_EQ (e->getConstrainer(), &DalkoEditorTestAccess::constrainer (*e));

    auto& constrainer = DalkoEditorTestAccess::constrainer (*e);
    EXPECT_EQ (constrainer.getMinimumWidth(), 410);
    EXPECT_EQ (constrainer.getMinimumHeight(), 310);
    EXPECT_EQ (constrainer.getMaximumWidth(), 1640);
    EXPECT_EQ (constrainer.getMaximumHeight(), 1240);
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 820.0 / 620.0);

    // The panel, then our corner on top; no framework corner besides it.
    auto& corner = DalkoEditorTestAccess::corner (*e);
    EXPECT_EQ (DalkoEditorTestAccess::content (*e).getParentComponent(), e.get());
    EXPECT_EQ (corner.getParentComponent(), e.get());
    EXPECT_TRUE (corner.isAlwaysOnTop());
    EXPECT_TRUE (corner.isVisible());
    EXPECT_TRUE (corner.getTransform().isIdentity());
    EXPECT_EQ (e->getChildComponent (e->getNumChildComponents() - 1), &corner);

    int corners = 0;
    for (auto* child : e->getChildren())
        corners += dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (corners, 1);

    EXPECT_TRUE (DalkoEditorTestAccess::timerRunning (*e));
    EXPECT_EQ (DalkoEditorTestAccess::timerInterval (*e), 60);
    EXPECT_TRUE (DalkoEditorTestAccess::content (*e).onLayout != nullptr);
}

TEST (EditorWindow, OpensAtTheStoredScale)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case { const char* label; juce::var stored; int width, height; };
    const Case cases[] = {
        { "absent", juce::var(), 820, 620 },
        { "3.0", 3.0, 1640, 1240 },
        { "0.25", 0.25, 410, 310 },
        { "1.5", 1.5, 1230, 930 },
        { "not a number", "big", 410, 310 },
        { "text of a number", "1.25", 1025, 775 },
        { "NaN", nan, 410, 310 },
        { "+inf", inf, 1640, 1240 },
        { "-inf", -inf, 410, 310 },
        { "0.5", 0.5, 410, 310 },
        { "2.0", 2.0, 1640, 1240 },
        { "0.7", 0.7, 574, 434 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.label);
        DalkoAudioProcessor p;
        if (k.stored.isVoid())
            p.apvts.state.removeProperty ("uiScale", nullptr);
        else
            p.apvts.state.setProperty ("uiScale", k.stored, nullptr);

        auto e = openEditor (p);
        expectShownAt (p, *e, k.width, k.height);
    }
}

TEST (EditorWindow, HostResizeKeepsTheWidthAndFixesTheHeight)
{
    DalkoAudioProcessor p;
    auto e = openEditor (p);

    e->setSize (1000, 700);
    expectShownAt (p, *e, 1000, 756);
    EXPECT_EQ (storedScale (p), (double) (1000.0f / 820.0f));
    EXPECT_EQ (e->getChildComponent (e->getNumChildComponents() - 1), &DalkoEditorTestAccess::corner (*e));

    // A width alone, and a move with a resize, keep position and proportion.
    e->setBounds (5, 7, 600, 620);
    EXPECT_EQ (e->getBounds(), juce::Rectangle<int> (5, 7, 600, 454));
    expectShownAt (p, *e, 600, 454);
}

TEST (EditorWindow, TheCornerResizesWithinTheLimitsAndTheProportion)
{
    DalkoAudioProcessor p;
    auto e = openEditor (p);
    e->setSize (820, 620);
    DesktopMouse mouse (*e, DesktopMouse::Source::pen);

    const auto dragCorner = [&] (juce::Point<float> by)
    {
        const auto grip = DalkoEditorTestAccess::corner (*e).getBounds().getCentre().toFloat();
        mouse.move (grip);
        mouse.press (grip);
        mouse.drag (grip + by * 0.5f);
        mouse.drag (grip + by);
        mouse.release (grip + by);
        mouse.pause();
    };

    dragCorner ({ 2000.0f, 2000.0f });
    expectShownAt (p, *e, 1640, 1240);

    dragCorner ({ -3000.0f, -3000.0f });
    expectShownAt (p, *e, 410, 310);

    dragCorner ({ 410.0f, 0.0f });
    EXPECT_GE (e->getWidth(), 410);
    EXPECT_EQ (e->getHeight(), (int) std::lround (620.0f * (float) e->getWidth() / 820.0f));
    expectShownAt (p, *e, e->getWidth(), e->getHeight());
}

TEST (EditorWindow, TheNudgeGoesOnePixelWiderAndBackOnce)
{
    for (const auto start : { 1.0, 1.5 })
    {
        SCOPED_TRACE (start);
        DalkoAudioProcessor p;
        p.apvts.state.setProperty ("uiScale", start, nullptr);
        auto e = openEditor (p);
        const auto w = e->getWidth(), h = e->getHeight();

        SizeLog log (*e);
        runMessageLoopFor (150);   // the 60 ms one-shot fires on its own

        ASSERT_FALSE (log.sizes.empty());
        EXPECT_EQ (log.sizes.front().x, w + 1);
        EXPECT_EQ (log.sizes.back(), juce::Point<int> (w, h));
        EXPECT_FALSE (DalkoEditorTestAccess::timerRunning (*e));
        expectShownAt (p, *e, w, h);

        const auto resizes = log.sizes.size();
        runMessageLoopFor (150);
        EXPECT_EQ (log.sizes.size(), resizes);   // once only
    }
}

TEST (EditorWindow, ReopensAtTheLastScale)
{
    DalkoAudioProcessor p;
    {
        auto e = openEditor (p);
        e->setSize (1230, 930);
    }
    EXPECT_EQ (storedScale (p), 1.5);

    auto again = openEditor (p);
    expectShownAt (p, *again, 1230, 930);
}

TEST (EditorWindow, ASavedProjectOpensAtItsScaleWhateverTheSettingsFileHolds)
{
    juce::MemoryBlock project;
    {
        DalkoAudioProcessor p;
        {
            auto e = openEditor (p);
            e->setSize (1230, 930);
        }
        p.getStateInformation (project);

        // Afterwards the user's file holds another scale.
        ASSERT_NE (p.globalUiSettings.file, nullptr);
        p.globalUiSettings.file->setValue ("uiScale", 0.75);
        ASSERT_TRUE (p.globalUiSettings.file->saveIfNeeded());
    }

    {
        // A new instance without a project opens at the file's scale...
        DalkoAudioProcessor p;
        EXPECT_EQ (storedScale (p), 0.75);
        auto e = openEditor (p);
        expectShownAt (p, *e, 615, 465);
    }

    {
        // ...one restoring the project at the project's.
        DalkoAudioProcessor p;
        p.setStateInformation (project.getData(), (int) project.getSize());
        EXPECT_EQ (storedScale (p), 1.5);
        auto e = openEditor (p);
        expectShownAt (p, *e, 1230, 930);
    }
}

TEST (EditorWindow, WithoutASettingsFileTheScaleLivesInTheStateOnly)
{
    const auto fileName = GlobalUiSettings::makeOptions().getDefaultFile();
    fileName.deleteFile();

    DalkoAudioProcessor p;
    p.globalUiSettings.file.reset();
    {
        auto e = openEditor (p);
        e->setSize (1025, 700);
        expectShownAt (p, *e, 1025, 775);
    }

    EXPECT_EQ (storedScale (p), 1.25);
    EXPECT_FALSE (fileName.exists());
}

//==============================================================================
// Hosts that keep a window of their own shape.
namespace
{
    /** The window a host puts the editor in. One that accepts follows every
        size the editor asks for; one that pushes back sets the editor to its
        own size again at once; one that keeps its size leaves the editor at
        the size it asked for but shows only its own area of it. */
    struct HostWindow : juce::Component
    {
        enum class Host { accepts, pushesBack, keepsItsSize };

        HostWindow (Host h, DalkoAudioProcessorEditor& e) : host (h), editor (e)
        {
            setSize (e.getWidth(), e.getHeight());
            addAndMakeVisible (editor);
        }

        ~HostWindow() override { removeChildComponent (&editor); }

        /** The user or the host resizes the window; the editor is told. */
        void resizeTo (int w, int h)
        {
            setSize (w, h);
            editor.setBounds (getLocalBounds());
        }

        void childBoundsChanged (juce::Component* child) override
        {
            if (host == Host::accepts)
                setSize (child->getWidth(), child->getHeight());
            else if (host == Host::pushesBack && child->getBounds() != getLocalBounds())
                child->setBounds (getLocalBounds());
        }

        Host host;
        DalkoAudioProcessorEditor& editor;
    };

    /** Where the panel lies in the editor, as drawn. */
    juce::Rectangle<float> panelArea (DalkoAudioProcessorEditor& e)
    {
        return juce::Rectangle<float> (0.0f, 0.0f, 820.0f, 620.0f)
                   .transformedBy (DalkoEditorTestAccess::content (e).getTransform());
    }
}

TEST (EditorWindow, AHostKeepingAnotherShapeShowsTheWholePanelCentredAtTheScaleThatFits)
{
    struct Case { HostWindow::Host host; const char* label; int w, h; };
    const Case cases[] = {
        { HostWindow::Host::pushesBack,   "pushes back",    1200, 700 },
        { HostWindow::Host::pushesBack,   "pushes back",    700, 1200 },
        { HostWindow::Host::keepsItsSize, "keeps its size", 1200, 700 },
        { HostWindow::Host::keepsItsSize, "keeps its size", 700, 1200 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.label) + " " + juce::String (k.w) + "x" + juce::String (k.h));
        DalkoAudioProcessor p;
        auto e = openEditor (p);
        HostWindow window (k.host, *e);
        window.resizeTo (k.w, k.h);

        // Asked once for the height in proportion, as before. A host that
        // keeps its size shows the part of the editor inside its window: a
        // taller window leaves room below an editor that fits its width.
        const auto asked = (int) std::lround (620.0f * (float) k.w / 820.0f);
        const auto keeps = k.host == HostWindow::Host::keepsItsSize;
        EXPECT_EQ (e->getWidth(), k.w);
        EXPECT_EQ (e->getHeight(), keeps ? asked : k.h);

        const auto s = juce::jmin ((float) k.w / 820.0f, (float) k.h / 620.0f);
        EXPECT_FLOAT_EQ (panelScale (*e), s);
        EXPECT_EQ (storedScale (p), (double) s) << "the scale shown is the one remembered";

        // Whole, and centred to the pixel, in the part the host shows (less
        // than half a pixel over where the height is the width's rounded).
        const auto panel = panelArea (*e);
        const juce::Rectangle<float> shown (0.0f, 0.0f, (float) k.w, (float) (keeps ? juce::jmin (k.h, asked) : k.h));
        EXPECT_TRUE (shown.expanded (0.5f).contains (panel)) << panel.toString();
        EXPECT_NEAR (panel.getX(), shown.getRight() - panel.getRight(), 1.0f);
        EXPECT_NEAR (panel.getY(), shown.getBottom() - panel.getBottom(), 1.0f);
        EXPECT_NEAR (juce::jmax (panel.getWidth() - shown.getWidth(), panel.getHeight() - shown.getHeight()), 0.0f, 0.5f)
            << "it fills the shown area one way";
        EXPECT_EQ (DalkoEditorTestAccess::corner (*e).getBounds(), shown.toNearestInt().withTrimmedLeft (k.w - 18)
                                                                                    .withTrimmedTop ((int) shown.getHeight() - 18));

        if (k.w == 1200 && k.host == HostWindow::Host::keepsItsSize)
        {
            juce::Image image (juce::Image::RGB, k.w, k.h, true);
            image.clear (image.getBounds(), juce::Colours::magenta);
            {
                juce::Graphics g (image);
                window.paintEntireComponent (g, false);
            }
            saveRender (image, "window-host-keeps-1200x700");

            // The margins beside the panel are the panel's ground, not left unpainted.
            EXPECT_EQ (image.getPixelAt (5, 350).getARGB(), 0xff080808);
            EXPECT_EQ (image.getPixelAt (k.w - 5, 350).getARGB(), 0xff080808);
        }
    }
}

TEST (EditorWindow, AWindowInProportionOrAHostThatAcceptsShowsThePanelAsBefore)
{
    // 1000 x 756 is the width's own height: nothing to refuse, nothing to fit.
    for (const auto host : { HostWindow::Host::pushesBack, HostWindow::Host::keepsItsSize, HostWindow::Host::accepts })
    {
        SCOPED_TRACE ((int) host);
        DalkoAudioProcessor p;
        auto e = openEditor (p);
        HostWindow window (host, *e);
        window.resizeTo (1000, 756);
        expectShownAt (p, *e, 1000, 756);
        EXPECT_NEAR (panelArea (*e).getBottom(), 756.0f, 0.5f);
    }

    // A host that accepts the corrected height: the sizes and scale of before.
    DalkoAudioProcessor p;
    auto e = openEditor (p);
    HostWindow window (HostWindow::Host::accepts, *e);
    window.resizeTo (1200, 700);
    EXPECT_EQ (window.getHeight(), 907);
    expectShownAt (p, *e, 1200, 907);

    // A window that kept its size grows to the editor's: as before again.
    DalkoAudioProcessor q;
    auto f = openEditor (q);
    HostWindow keeps (HostWindow::Host::keepsItsSize, *f);
    keeps.resizeTo (1200, 700);
    ASSERT_EQ (f->getHeight(), 907);
    keeps.setSize (1200, 907);
    expectShownAt (q, *f, 1200, 907);
}
