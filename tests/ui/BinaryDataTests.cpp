/*
 * Checks the resources embedded in the program, from their lookup by name down to the pixels of
 * the logo. A small table of expected names, file names, pointers, sizes and opening bytes drives
 * the first two tests, so its order has to match that of the list in BinaryData. A third test asks
 * for names that must not be found, and the last two read the logo first as SVG text and then as a
 * drawing rendered into an image. The tests share no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "support/PngFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    struct Resource
    {
        const char* name;
        const char* fileName;
        const char* data;
        int size;
        std::string head;   // the bytes the file format starts with
    };

    std::vector<Resource> resources()
    {
        // The length 4 is needed because the first byte is zero: built from the bare literal, the
        // string would be empty and the format check would pass on whatever data came back.
        return { { "Jost500Medium_ttf", "Jost-500-Medium.ttf", BinaryData::Jost500Medium_ttf,
                   BinaryData::Jost500Medium_ttfSize, std::string ("\x00\x01\x00\x00", 4) },
                 { "pravik_logo_svg",   "pravik_logo.svg",     BinaryData::pravik_logo_svg,
                   BinaryData::pravik_logo_svgSize,   std::string ("<?xml") } };
    }
}

TEST (BinaryData, NamedLookupGivesEachResourceWithItsSizeAndFormat)
{
    for (const auto& r : resources())
    {
        SCOPED_TRACE (r.name);
        int size = -1;
        const char* data = BinaryData::getNamedResource (r.name, size);

        ASSERT_NE (data, nullptr);
        // Compares addresses, not contents: the lookup must hand out the embedded array itself.
        EXPECT_EQ (data, r.data);
        EXPECT_EQ (size, r.size);
        ASSERT_GT (size, (int) r.head.size());
        EXPECT_EQ (std::string (data, r.head.size()), r.head);
    }
}

TEST (BinaryData, TableListsNamesAndFileNamesInOrder)
{
    const auto all = resources();
    // Stops here when the counts differ, because the loop below indexes both tables with the same
    // i.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) all.size());

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], all[(size_t) i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], all[(size_t) i].fileName);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (all[(size_t) i].name),
                      all[(size_t) i].fileName);
    }
}

TEST (BinaryData, NamesOutsideTheTableGiveNullAndZero)
{
    // Near misses too: a case change or a truncated name must not match.
    for (const char* name : { "", "nothing_here", "jost500medium_ttf", "Jost500Medium", "pravik_logo.svg" })
    {
        SCOPED_TRACE (name);
        // The -1 shows that a failed lookup writes the 0 itself instead of leaving the caller's
        // value alone.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }

    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (BinaryData, LogoIsAWhiteSvgWordmarkOnTheFixedViewBox)
{
    const std::string svg (BinaryData::pravik_logo_svg, (size_t) BinaryData::pravik_logo_svgSize);

    EXPECT_NE (svg.find ("viewBox=\"0 0 871.56 449.23\""), std::string::npos);
    EXPECT_EQ (svg.find ("<?xml"), 0u);

    // Seven white paths: one on its own, then a group of six.
    size_t paths = 0, white = 0;
    // Searching again from p + 1 steps past the match just counted; from p it would find the same
    // one for ever.
    for (auto p = svg.find ("<path"); p != std::string::npos; p = svg.find ("<path", p + 1))
        ++paths;
    for (auto p = svg.find ("fill=\"#ffffff\""); p != std::string::npos; p = svg.find ("fill=\"#ffffff\"", p + 1))
        ++white;
    EXPECT_EQ (paths, 7u);
    EXPECT_EQ (white, 7u);

    const auto group = svg.find ("<g");
    ASSERT_NE (group, std::string::npos);
    // The first path stands before the group. With seven paths in the file and six in the group,
    // exactly one is left outside.
    EXPECT_LT (svg.find ("<path"), group);

    size_t pathsInGroup = 0;
    for (auto p = svg.find ("<path", group); p != std::string::npos && p < svg.find ("</g>"); p = svg.find ("<path", p + 1))
        ++pathsInGroup;
    EXPECT_EQ (pathsInGroup, 6u);
}

TEST (BinaryData, LogoParsesAsADrawingThatFillsItsViewBox)
{
    auto logo = juce::Drawable::createFromImageData (BinaryData::pravik_logo_svg,
                                                     (size_t) BinaryData::pravik_logo_svgSize);
    ASSERT_NE (logo, nullptr);

    const auto bounds = logo->getDrawableBounds();
    // The lower bounds are loose, about 436 wide and 135 high, and catch a drawing that came out
    // empty or shrunken. The 0.01 on the upper bounds allows for float rounding.
    EXPECT_GT (bounds.getWidth(), 0.5f * 871.56f);
    EXPECT_GT (bounds.getHeight(), 0.3f * 449.23f);
    EXPECT_LE (bounds.getRight(), 871.56f + 0.01f);
    EXPECT_LE (bounds.getBottom(), 449.23f + 0.01f);

    // The panel recolours white; nothing else must remain once that is done.
    logo->replaceColour (juce::Colours::white, juce::Colour (0xffa6a6a6));
    juce::Image image (juce::Image::ARGB, 436, 224, true);
    {
        // The inner scope ends the Graphics before the image is saved and its pixels are read.
        juce::Graphics g (image);
        logo->drawWithin (g, image.getBounds().reduced (20).toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    // For a look by eye.
    juce::File ("/tmp/dalko-theme").createDirectory();
    dalko::test::writePng (image, juce::File ("/tmp/dalko-theme/logo.png"));

    int opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 255)
            {
                // Judges fully opaque pixels alone, since rounding in half-covered edge pixels can
                // shift their colour. The three channels together may be off by 3.
                ++opaque;
                EXPECT_LE (std::abs (p.getRed() - 0xa6) + std::abs (p.getGreen() - 0xa6)
                             + std::abs (p.getBlue() - 0xa6), 3) << x << "," << y;
            }
    // Without this count an empty image would pass the loop above.
    EXPECT_GT (opaque, 1000);
}
