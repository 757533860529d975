#pragma once

// Renders written out for a person to look at.
#include <juce_graphics/juce_graphics.h>

namespace dalko::test
{
    /** Writes the image as a PNG, replacing the file. */
    inline void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }

    /** name.png in folder, and name@4x.png beside it: a nearest-neighbour
        enlargement, for judging single pixels by eye. */
    inline void writePngWithZoom (const juce::Image& image, const juce::File& folder, const juce::String& name)
    {
        folder.createDirectory();
        writePng (image, folder.getChildFile (name + ".png"));
        writePng (image.rescaled (image.getWidth() * 4, image.getHeight() * 4, juce::Graphics::lowResamplingQuality),
                  folder.getChildFile (name + "@4x.png"));
    }
}
