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
