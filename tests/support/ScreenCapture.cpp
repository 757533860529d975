// Reads a window's pixels back from the X server through JUCE's own display
// connection and symbol table.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "support/ScreenCapture.h"

juce::Image dalko::test::captureFromScreen (juce::Component& c)
{
    auto* peer = c.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    const auto window = (::Window) peer->getNativeHandle();
    const auto w = c.getWidth(), h = c.getHeight();
    auto* x11 = juce::X11Symbols::getInstance();

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Waits until the server has handled the requests already sent on this connection, so the
    // pixels read next include their effect.
    x11->xSync (display, False);

    auto* xImage = x11->xGetImage (display, window, 0, 0, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap);
    if (xImage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, w, h, false);
    // Keeps the low 24 bits as red, green and blue and forces full opacity: 0x00336699 becomes
    // 0xff336699.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | (XGetPixel (xImage, x, y) & 0xffffffu))));

    // Xlib leaves freeing the XImage to the caller; the returned image holds its own copy.
    XDestroyImage (xImage);
    return image;
}
