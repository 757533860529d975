// The window on a real display: rendered through an OpenGL context where the
// display offers one (Mesa's software GL under Xvfb), through JUCE's software
// renderer where it offers none, and read back from the X server either way.
#include "EditorTestSupport.h"

#include "compat/OpenGLProbe.h"
#include "support/NoGlxDisplay.h"
#include "support/ScreenCapture.h"
#include "ui/DalkoPalette.h"
#include "ui/widgets/WidgetTestSupport.h"

using namespace dalko::test;

namespace
{
    /** Polls the screen until the window shows the panel's header, or gives up. */
    juce::Image waitForThePanelOnScreen (juce::Component& window, int timeoutMs = 5000)
    {
        juce::Image shot;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            runMessageLoopFor (50);
            shot = captureFromScreen (window);
            if (shot.isValid() && colourNear (shot.getPixelAt (600, 2), dalkoBgMid, 2)
                && colourNear (shot.getPixelAt (161, 505), dalkoBgDark, 2))
                break;
        }

        return shot;
    }

    /** What any renderer must put on the screen for the panel at 820 x 620. */
    void expectThePanelIsShown (const juce::Image& shot)
    {
        ASSERT_TRUE (shot.isValid());
        EXPECT_TRUE (pixelNear (shot, 600, 2, dalkoBgMid, 2));                          // header
        EXPECT_TRUE (pixelNear (shot, 161, 505, dalkoBgDark, 2));                       // body
        EXPECT_TRUE (pixelNear (shot, 160, 505, dalkoBgDark.overlaidWith (dalkoBgPanel.withAlpha ((juce::uint8) 0x99)), 3));
        EXPECT_FALSE (boundsOf (shot, { 0, 0, 200, 44 }, strong (dalkoSpark, 24)).isEmpty());       // the K
        EXPECT_FALSE (boundsOf (shot, { 0, 590, 820, 30 }, strong (dalkoDim, 10)).isEmpty());      // footer
        EXPECT_FALSE (boundsOf (shot, { 720, 0, 100, 44 }, strong (juce::Colour (0xffa6a6a6), 10)).isEmpty()); // logo
    }
}

TEST (EditorOpenGL, MesaGivesTheWindowAContextThatPaintsAndCloses)
{
    if (! dalko::canCreateOpenGLContext())
        GTEST_SKIP() << "this display makes no OpenGL context";

    DalkoAudioProcessor p;
    auto e = openEditor (p);
    e->setSize (820, 620);
    auto& gl = DalkoEditorTestAccess::openGL (*e);
    EXPECT_EQ (gl.getTargetComponent(), e.get());

    {
        DesktopMouse onScreen (*e);   // puts the window on the desktop, as a host does

        // The render thread makes the context once the window is showing.
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (gl.getRawContext() == nullptr && juce::Time::getMillisecondCounter() < end)
            runMessageLoopFor (20);
        ASSERT_NE (gl.getRawContext(), nullptr);
        EXPECT_TRUE (gl.isAttached());
        EXPECT_NE (e->getCachedComponentImage(), nullptr);

        const auto shot = waitForThePanelOnScreen (*e);
        saveRender (shot, "editor-on-screen-opengl");
        expectThePanelIsShown (shot);
    }

    e.reset();   // detaches and closes without waiting for anything
}

TEST (EditorOpenGL, WithoutGlxTheWindowShowsThroughTheSoftwareRenderer)
{
    int exitCode = -1;
    const auto output = runOnDisplayWithoutGlx ("EditorNoGlx.*", exitCode);
    ASSERT_TRUE (output.isNotEmpty()) << "could not start Xvfb or the test";
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    EXPECT_FALSE (output.contains ("[  SKIPPED ]")) << output;
}

// Run by the test above on a display without GLX.
TEST (EditorNoGlx, ShowsThroughTheSoftwareRenderer)
{
    if (! onDisplayWithoutGlx())
        GTEST_SKIP() << "run by EditorOpenGL on a display without GLX";

    ASSERT_FALSE (dalko::canCreateOpenGLContext());

    DalkoAudioProcessor p;
    auto e = openEditor (p);
    e->setSize (820, 620);
    EXPECT_EQ (DalkoEditorTestAccess::openGL (*e).getTargetComponent(), nullptr);

    {
        DesktopMouse onScreen (*e);
        EXPECT_EQ (e->getCachedComponentImage(), nullptr);   // plain software painting
        const auto shot = waitForThePanelOnScreen (*e);
        saveRender (shot, "editor-on-screen-software");
        expectThePanelIsShown (shot);

        // Resizing and the nudge still work without a context.
        e->setSize (1000, 700);
        runMessageLoopFor (120);
        EXPECT_EQ (e->getHeight(), 756);
    }

    e.reset();
}
