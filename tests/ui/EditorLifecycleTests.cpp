// Opening and closing the editor many times while its timers run: the
// window's nudge, the panel's refresh, the widgets' flashes and banner, and
// the OpenGL render thread when the window is on the display. Run under
// AddressSanitizer in the sanitizer stage.
#include "EditorTestSupport.h"

#include "ui/DalkoPalette.h"

#include <cmath>

using namespace dalko::test;

TEST (EditorLifecycle, OpensAndClosesFiftyTimesWhileItsTimersRun)
{
    DalkoAudioProcessor p;

    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        auto e = openEditor (p);
        ASSERT_NE (e, nullptr);
        auto& panel = DalkoEditorTestAccess::content (*e);

        // Every fourth round as a host shows it: on the display, with its
        // context and render thread (each one costs a GL context and its
        // shaders, so not every round).
        const bool onScreen = round % 4 == 0;
        if (onScreen)
        {
            e->setTopLeftPosition (30, 30);
            e->addToDesktop (0);
            e->setVisible (true);
        }

        panel.shuffleButton.startFlash();
        panel.randomizeButton.startFlash();
        panel.padFlashOverlay.startFlash (dalkoSpark);
        panel.waveform.showUnsupportedFile ("broken.wav");

        if (round % 5 == 1)
            e->setSize (1000, 700);

        // Close at once, while the refresh and the flashes tick, or just
        // before and after the 60 ms nudge.
        const int waitMs = round % 5 == 4 ? 56 + round % 11 : (round * 13) % 40;
        runMessageLoopFor (waitMs);

        if (round % 7 == 3)
            panel.padFlashOverlay.startFlash (dalkoSteel);   // a flash restarted just before closing

        e.reset();
    }

    // Whatever was pending for the closed windows finds nothing to touch.
    runMessageLoopFor (100);

    auto last = openEditor (p);
    EXPECT_EQ (last->getHeight(), (int) std::lround (620.0 * last->getWidth() / 820.0));
}
