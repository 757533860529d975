// The built VST3 and LV2 bundles opening their editor in a JUCE host window
// on the display, being resized through the host, and closing.
//
// Each runs in a child process on a display of its own without GLX, where the
// editor paints through JUCE's software renderer: JUCE 7's XEmbed host
// answers every move of its client window with a message holding a bare
// pointer to itself, and with the editor's GL window inside, such messages
// (and X errors about windows already gone) now and then outlive the host's
// window. That is the test host's fault, not the plug-in's; the editor's GL
// context is tried in the editor tests instead.
#include "host/HostedPlugin.h"
#include "support/MessageLoop.h"
#include "support/NoGlxDisplay.h"
#include "support/ScreenCapture.h"

#include <cmath>

using namespace dalko::test;

namespace
{
    const juce::Colour headerColour { 0xff141414 };
    const juce::Colour bodyColour   { 0xff080808 };

    class HostedEditor : public Hosted
    {
    protected:
        /** Pumps the host's message loop until the test holds or time runs out. */
        template <typename Condition>
        static bool waitFor (Condition&& done, int timeoutMs = 5000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! done())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                runMessageLoopFor (20);
            }
            return true;
        }

        static bool inProportion (juce::Component& c)
        {
            return c.getHeight() == (int) std::lround (620.0 * c.getWidth() / 820.0);
        }

        /** The panel's header and body as the screen shows them inside the host window. */
        static bool showsThePanel (juce::Component& window, float scale)
        {
            const auto shot = captureFromScreen (window);
            if (! shot.isValid())
                return false;

            const auto near = [] (juce::Colour a, juce::Colour b)
            {
                return std::abs ((int) a.getRed() - (int) b.getRed()) <= 2
                    && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= 2
                    && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= 2;
            };

            return near (shot.getPixelAt ((int) (600 * scale), (int) (2 * scale)), headerColour)
                && near (shot.getPixelAt ((int) (170 * scale), (int) (505 * scale)), bodyColour);
        }
    };
}

TEST_P (HostedEditor, OpensResizesThroughTheHostAndCloses)
{
    if (! onDisplayWithoutGlx())
        GTEST_SKIP() << "run by HostedEditorWindow on a display without GLX";

    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // The host's window: on the desktop, showing the plug-in's own window.
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);

    EXPECT_TRUE (waitFor ([&] { return editor->getWidth() == 820 && editor->getHeight() == 620; }))
        << editor->getWidth() << " x " << editor->getHeight();
    EXPECT_TRUE (waitFor ([&] { return showsThePanel (*editor, 1.0f); })) << "the panel never showed";

    // A size in proportion is taken as it is.
    editor->setSize (1230, 930);
    EXPECT_TRUE (waitFor ([&] { return editor->getWidth() == 1230 && editor->getHeight() == 930; }))
        << editor->getWidth() << " x " << editor->getHeight();

    // One out of proportion: the plug-in scales its panel to the width it
    // gets. JUCE's VST3 host asks the plug-in's constraint first and ends in
    // proportion (keeping the height here); its LV2 host keeps the size it
    // set and ignores the plug-in's answer while it resizes.
    editor->setSize (1000, 700);
    if (GetParam().formatName == "VST3")
    {
        EXPECT_TRUE (waitFor ([&] { return inProportion (*editor) && editor->getHeight() == 700; }))
            << editor->getWidth() << " x " << editor->getHeight();
    }
    EXPECT_TRUE (waitFor ([&] { return showsThePanel (*editor, (float) editor->getWidth() / 820.0f); }))
        << "the panel did not follow the width " << editor->getWidth();

    editor->setSize (820, 620);
    EXPECT_TRUE (waitFor ([&] { return editor->getWidth() == 820 && editor->getHeight() == 620; }));
    EXPECT_TRUE (waitFor ([&] { return showsThePanel (*editor, 1.0f); })) << "the panel never showed again";

    // Closing, as a host closes it: the editor first lets the plug-in's view
    // go, then its window goes. The plug-in stays and opens again.
    editor.reset();
    runMessageLoopFor (100);

    std::unique_ptr<juce::AudioProcessorEditor> again (plugin->createEditorIfNeeded());
    ASSERT_NE (again, nullptr);
    again.reset();
    runMessageLoopFor (50);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, bothFormats(), formatLabel);

namespace
{
    class HostedEditorWindow : public ::testing::TestWithParam<Format> {};
}

TEST_P (HostedEditorWindow, OpensResizesThroughTheHostAndCloses)
{
    const auto filter = juce::String ("Formats/HostedEditor.OpensResizesThroughTheHostAndCloses/") + GetParam().label;

    int exitCode = -1;
    const auto output = runOnDisplayWithoutGlx (filter, exitCode);
    ASSERT_TRUE (output.isNotEmpty()) << "could not start Xvfb or the test";
    EXPECT_EQ (exitCode, 0) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    EXPECT_FALSE (output.contains ("[  SKIPPED ]")) << output;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorWindow, bothFormats(), formatLabel);
