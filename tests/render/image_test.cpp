// CImage: extension and path rules of Load with their log line, the TGA and JPEG readers on built
// fixtures (row order, channel order, origin bits, grey-scale, CMYK, corrupt data) and on the
// third-party TGA and JPEG collections.
#include "render/image.h"
#include "support/jpeg_writer.h"
#include "support/temp_dir.h"
#include "support/log_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Builds a TGA file as an 18-byte header, the id text and then the pixel bytes exactly as passed.
// Nothing checks that the pixel bytes match the announced size or depth, so the refusal tests can
// announce one thing and store another. The defaults give an uncompressed true-colour file (type
// 2) with its origin at the bottom left.
std::string TGA(int width, int height, int bpp, const std::string& pixels, unsigned char type = 2,
                unsigned char descriptor = 0, const std::string& id = "")
{
    std::string h(18, '\0');
    // The id length has a single header byte, so an id may be at most 255 characters long; the
    // longest used here has 200.
    h[0] = static_cast<char>(id.size());
    h[2] = static_cast<char>(type);
    // Sizes are stored low byte first: a width of 65535 becomes FF FF, and a width of 2 becomes 02
    // 00.
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(bpp);
    h[17] = static_cast<char>(descriptor);
    return h + id + pixels;
}

// A 24-bit BMP of w x h pixels, every pixel (r, g, b).
std::string SolidBMP(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    // BMP rows are padded to a multiple of four bytes: w = 3 gives (9 + 3) / 4 * 4 = 12, and w = 1
    // gives 6 / 4 * 4 = 4.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string px;
    for (int y = 0; y < h; ++y)
    {
        // Pixels are stored blue first. The row order does not matter here because all rows are
        // equal.
        std::string row;
        for (int x = 0; x < w; ++x)
            row += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        row.resize(static_cast<size_t>(stride), '\0');
        px += row;
    }
    // Gives the four bytes of v with the low byte first, as the BMP headers need them.
    const auto u32 = [](uint32_t v)
    {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    // The 40-byte info header: its own size, width, height, one plane with 24 bits per pixel, no
    // compression, the size of the pixel data and four zero fields. The planes and depth literal
    // needs its explicit length of 4, because it holds zero bytes that would otherwise end the
    // string early.
    std::string info = u32(40) + u32(static_cast<uint32_t>(w)) + u32(static_cast<uint32_t>(h)) +
                       std::string("\x01\x00\x18\x00", 4) + u32(0) + u32(static_cast<uint32_t>(px.size())) +
                       u32(0) + u32(0) + u32(0) + u32(0);
    // The pixels start at 54, which is the 14-byte file header plus the 40-byte info header. A 3 x
    // 2 picture has 2 * 12 = 24 pixel bytes, so its file is 78 bytes long.
    return "BM" + u32(static_cast<uint32_t>(54 + px.size())) + u32(0) + u32(54) + info + px;
}

// Tells whether the log holds this error line anywhere. The marker in front and the line end
// behind are part of the search, so a longer message that merely contains the text does not match.
// It says nothing about how often the line occurs.
bool HasLine(const TempDir& dir, const std::string& line)
{
    return ReadLog(dir).find("<!> " + line + " <>\n") != std::string::npos;
}

// Lets expected pixels be written as plain integers. Values must lie within 0 to 255, as larger
// ones would wrap in the conversion.
std::vector<unsigned char> Bytes(std::initializer_list<int> v)
{
    return std::vector<unsigned char>(v.begin(), v.end());
}
} // namespace

// The file stores blue, green, red, so the bytes 1, 2, 3 must come out as 3, 2, 1. In the 32-bit
// file the fourth byte of a pixel (9 and 10) is alpha and keeps its place.
TEST(ImageTGA, TwoByOneSwapsBlueAndRedAndKeepsAlpha)
{
    TempDir dir;
    dir.WriteFile("a24.tga", TGA(2, 1, 24, std::string("\x01\x02\x03\x04\x05\x06", 6)));
    dir.WriteFile("a32.tga", TGA(2, 1, 32, std::string("\x01\x02\x03\x09\x04\x05\x06\x0A", 8)));
    CImage image;
    ASSERT_TRUE(image.LoadTGA("a24.tga"));
    EXPECT_FALSE(image.alpha);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, Bytes({3, 2, 1, 6, 5, 4}));
    // Loading into the same object again must replace the whole previous picture, including the
    // alpha flag and the depth.
    ASSERT_TRUE(image.LoadTGA("a32.tga"));
    EXPECT_TRUE(image.alpha);
    EXPECT_EQ(image.bitsPerPixel, 32);
    EXPECT_EQ(image.pixels, Bytes({3, 2, 1, 9, 6, 5, 4, 10}));
}

TEST(ImageTGA, OriginBitsGiveBottomRowFirstAndLeftPixelFirst)
{
    TempDir dir;
    // 2 x 2: stored rows A (pixels 1, 2) then B (pixels 3, 4); each pixel's three bytes equal.
    const std::string rows("\x01\x01\x01\x02\x02\x02\x03\x03\x03\x04\x04\x04", 12);
    const struct
    {
        // Bit 0x20 puts the origin at the top and bit 0x10 puts it at the right. For 0x30 the
        // stored 1 2 / 3 4 first becomes 3 4 / 1 2 by reversing the rows and then 4 3 / 2 1 by
        // mirroring them.
        unsigned char descriptor;
        std::vector<unsigned char> expected; // first byte of each output pixel, row 0 first
    } cases[] = {
        {0x00, {1, 2, 3, 4}}, // bottom-left: as stored
        {0x20, {3, 4, 1, 2}}, // top-left: rows reversed
        {0x10, {2, 1, 4, 3}}, // bottom-right: each row mirrored
        {0x30, {4, 3, 2, 1}}, // top-right: both
    };
    for (const auto& c : cases)
    {
        dir.WriteFile("o.tga", TGA(2, 2, 24, rows, 2, c.descriptor));
        CImage image;
        ASSERT_TRUE(image.LoadTGA("o.tga")) << int(c.descriptor);
        // One byte per pixel is enough: the three bytes of a pixel are equal, so the swap of blue
        // and red cannot hide or fake a change of position.
        std::vector<unsigned char> firsts;
        for (size_t i = 0; i < image.pixels.size(); i += 3)
            firsts.push_back(image.pixels[i]);
        EXPECT_EQ(firsts, c.expected) << int(c.descriptor);
    }
}

TEST(ImageTGA, ImageIdAndColourMapAreSkipped)
{
    TempDir dir;
    // The five id bytes move the pixel from offset 18 to offset 23. A reader that ignored the id
    // length would return letters of "hello" as the colour.
    dir.WriteFile("id.tga", TGA(1, 1, 24, std::string("\x01\x02\x03", 3), 2, 0, "hello"));
    // A colour map of two 24-bit entries (six bytes) in front of the one pixel.
    std::string mapped = TGA(1, 1, 24, std::string("\xAA\xBB\xCC\xAA\xBB\xCC\x01\x02\x03", 9));
    // Byte 1 announces a colour map, byte 5 is the low byte of its entry count and byte 7 the bits
    // per entry. That makes 2 * 24 / 8 = 6 bytes to skip, so the pixel starts at 24; without the
    // skip the AA BB CC filler would be read.
    mapped[1] = 1;
    mapped[5] = 2;
    mapped[7] = 24;
    dir.WriteFile("map.tga", mapped);
    CImage image;
    ASSERT_TRUE(image.LoadTGA("id.tga"));
    EXPECT_EQ(image.pixels, Bytes({3, 2, 1}));
    ASSERT_TRUE(image.LoadTGA("map.tga"));
    EXPECT_EQ(image.pixels, Bytes({3, 2, 1}));
}

TEST(ImageTGA, UnsupportedOrShortFilesAreRefused)
{
    TempDir dir;
    // Six bytes fit the announced size in the cases about type and depth (2 x 24 bits, 3 x 16
    // bits, 6 x 8 bits), so those files can be refused for their format alone and not for missing
    // data.
    const std::string px("\x01\x02\x03\x04\x05\x06", 6);
    const struct
    {
        const char* what;
        // The huge claim asks for 65535 * 65535 * 4 bytes, about 17 * 10^9, which does not fit in
        // 32 bits, so the size check has to count in a wider type. In the id case 200 id bytes are
        // announced but just 100 - 18 = 82 follow the header.
        std::string file;
    } cases[] = {
        {"run-length true colour", TGA(2, 1, 24, px, 10)},
        {"colour-mapped", TGA(2, 1, 24, px, 1)},
        {"grey", TGA(2, 1, 24, px, 3)},
        {"16 bits", TGA(3, 1, 16, px)},
        {"8 bits", TGA(6, 1, 8, px)},
        {"width 0", TGA(0, 1, 24, px)},
        {"height 0", TGA(2, 0, 24, px)},
        {"one byte short", TGA(2, 1, 24, px.substr(0, 5))},
        {"32 bits with 24-bit data", TGA(2, 1, 32, px)},
        {"huge claim", TGA(65535, 65535, 32, px)},
        {"header cut", TGA(2, 1, 24, px).substr(0, 17)},
        {"id longer than the file", TGA(2, 1, 24, "", 2, 0, std::string(200, 'x')).substr(0, 100)},
        {"empty", ""},
    };
    for (const auto& c : cases)
    {
        dir.WriteFile("bad.tga", c.file);
        CImage image;
        // A refused file must leave the object empty, with neither a partly filled buffer nor a
        // size taken from the rejected header.
        EXPECT_FALSE(image.LoadTGA("bad.tga")) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
    }
    CImage image;
    EXPECT_FALSE(image.LoadTGA("missing.tga"));
}

TEST(ImageJPG, FourByTwoComesOutBottomRowFirst)
{
    TempDir dir;
    // Top row white, bottom row black (quality 100: flat blocks come back nearly exact).
    std::vector<unsigned char> px(4 * 2 * 3, 255);
    // A row is 4 * 3 = 12 bytes, so the second row of the picture starts at index 12.
    for (size_t i = 12; i < px.size(); ++i)
        px[i] = 0;
    dir.WriteFile("rows.jpg", EncodeJPEG(4, 2, 3, px));
    CImage image;
    ASSERT_TRUE(image.LoadJPG("rows.jpg"));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    EXPECT_FALSE(image.alpha);
    ASSERT_EQ(image.pixels.size(), 24u);
    // JPEG is lossy, so the check uses wide bands (below 40, above 215) instead of exact values.
    // They are still far enough apart to show a swapped row order.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_LT(image.pixels[i], 40) << "bottom row must be the dark one, byte " << i;
        EXPECT_GT(image.pixels[12 + i], 215) << "top row must be the light one, byte " << i;
    }
}

TEST(ImageJPG, GreyIsWidenedToRGBAndCMYKIsRefused)
{
    TempDir dir;
    std::vector<unsigned char> grey(5 * 3);
    // The 15 samples run from 0 to 14 * 17 = 238, so the grey levels differ from pixel to pixel.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>(i * 17);
    dir.WriteFile("grey.jpg", EncodeJPEG(5, 3, 1, grey));
    dir.WriteFile("cmyk.jpg", EncodeJPEG(2, 2, 4, std::vector<unsigned char>(16, 128)));
    CImage image;
    ASSERT_TRUE(image.LoadJPG("grey.jpg"));
    // Each of the 15 grey samples becomes three equal bytes, 45 in all.
    ASSERT_EQ(image.pixels.size(), 5u * 3 * 3);
    for (size_t i = 0; i < image.pixels.size(); i += 3)
    {
        EXPECT_EQ(image.pixels[i], image.pixels[i + 1]);
        EXPECT_EQ(image.pixels[i], image.pixels[i + 2]);
    }
    // The object still holds the grey picture at this point, so the empty buffer checked next
    // shows that a failed load drops the earlier one.
    EXPECT_FALSE(image.LoadJPG("cmyk.jpg"));
    EXPECT_TRUE(image.pixels.empty());
}

// Regression: a progressive JPEG of thousands of scans (16384 x 1024, 5000 scans) kept the decoder
// busy for many seconds. More scans than kMaxJpegScans are refused like any unreadable file.
TEST(ImageJPG, RegressionFilesWithMoreScansThanAnyEncoderWritesAreRefused)
{
    TempDir dir;
    // Load looks for its files in this folder below the current directory. The relative mkdir and
    // the files written through dir must end up in the same place, so dir has to exist first.
    ASSERT_EQ(mkdir("textury", 0755), 0);
    const struct
    {
        // The rows sit on both sides of the limit: exactly kMaxJpegScans still loads, and one more
        // is refused.
        int scans;
        bool loads;
    } rows[] = {{10, true}, {CImage::kMaxJpegScans, true}, {CImage::kMaxJpegScans + 1, false}, {694, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.scans);
        const std::string file = ManyScanJPEG(16, 16, row.scans);
        // Without this check an encoder that merged or dropped scans would let the row test a
        // different count from the one it names.
        ASSERT_EQ(CountJpegScans(file), row.scans) << "the encoder wrote the script";
        dir.WriteFile("textury/scans.jpg", file);
        CImage image;
        EXPECT_EQ(image.Load("scans.jpg"), row.loads);
        EXPECT_EQ(image.pixels.size(), row.loads ? 16u * 16 * 3 : 0u);
    }
    EXPECT_TRUE(HasLine(dir, "Image textury\\scans.jpg not found."));
}

TEST(ImageJPG, CorruptDataIsRefusedAndTheProcessGoesOn)
{
    TempDir dir;
    // A valid picture that several cases cut short, so what makes those files unreadable is the
    // cut and not the encoding.
    const std::string good = EncodeJPEG(16, 16, 3, std::vector<unsigned char>(16 * 16 * 3, 90));
    const struct
    {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"not a JPEG", "GIF89a........"},
        {"start marker only", "\xFF\xD8"},
        {"cut inside the header", good.substr(0, 40)},
        {"header without frame", good.substr(0, 20) + std::string(64, '\xFF')},
    };
    for (const auto& c : cases)
    {
        dir.WriteFile("bad.jpg", c.file);
        CImage image;
        EXPECT_FALSE(image.LoadJPG("bad.jpg")) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
    // Cut inside the entropy-coded data: the decoder pads the rest and the picture is complete.
    dir.WriteFile("cut.jpg", good.substr(0, good.size() - 10));
    CImage image;
    EXPECT_TRUE(image.LoadJPG("cut.jpg"));
    EXPECT_EQ(image.pixels.size(), 16u * 16 * 3);
}

namespace
{
// The file with the width and height of its frame header replaced (big-endian at bytes 5 to 8 of
// the SOF0 or SOF2 segment); the entropy-coded data stay those of the original picture.
std::string WithAnnouncedSize(std::string jpeg, int width, int height)
{
    // Takes the first FF C0 or FF C2 pair. Behind the two marker bytes come a two-byte length and
    // one precision byte, which puts the height at offset 5 and the width at offset 7. The bound i
    // + 9 keeps the last byte written, at i + 8, inside the file.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (static_cast<unsigned char>(jpeg[i + 1]) == 0xC0 ||
                                                            static_cast<unsigned char>(jpeg[i + 1]) == 0xC2))
        {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width);
            return jpeg;
        }
    // Marks the running test as failed, since the unchanged file returned below would announce its
    // original size and make the caller's results meaningless.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}
} // namespace

TEST(ImageJPG, SidesAbove16384AndPicturesAboveTwoToThe24PixelsAreRefusedFromTheirHeader)
{
    TempDir dir;
    const std::string small = EncodeJPEG(16, 16, 3, std::vector<unsigned char>(16 * 16 * 3, 90));
    const struct
    {
        // Both limits are tested apart. 16385 x 1 breaks the side limit with few pixels, while
        // 4097 x 4096 = 16781312 passes the side limit but exceeds 2^24 = 16777216. 16384 x 1025 =
        // 16793600 does the same with one side exactly at its limit.
        int width, height;
        bool loads; // the rest of a larger picture is padded by the decoder, as for a cut file
    } cases[] = {
        {16384, 1, true},    {1, 16384, true},     {16385, 1, false},     {1, 16385, false},
        {4097, 4096, false}, {16384, 1025, false}, {65535, 65535, false}, {2048, 1024, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        dir.WriteFile("big.jpg", WithAnnouncedSize(small, c.width, c.height));
        CImage image;
        EXPECT_EQ(image.LoadJPG("big.jpg"), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_EQ(image.pixels.size(), static_cast<size_t>(c.width) * c.height * 3);
        }
        else
            EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(ImageJPG, TheDecoderMemoryCapLeavesTheLargestAllowedProgressivePictureDecodable)
{
    // A progressive file makes the decoder hold the coefficients of the whole picture: for the
    // largest picture the size caps let through (2^24 pixels, three full-resolution components)
    // that is 96 MiB, which the decoder's memory cap must allow; a cap below it refuses this file.
    TempDir dir;
    // 1024 * 16384 is exactly 2^24 pixels with the longer side at 16384, so both size limits are
    // met to the last pixel. The coefficients take two bytes each: 2^24 * 3 * 2 bytes = 96 MiB.
    const int width = 1024, height = 16384;
    std::vector<unsigned char> px(static_cast<size_t>(width) * height * 3);
    // i / 3 is the pixel and dividing by the width gives its row, so a row has one grey level and
    // the levels repeat after 256 rows. Row 16383 has level 16383 & 255 = 255.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<unsigned char>((i / 3 / width) & 0xFF); // rows of grey levels
    dir.WriteFile("huge.jpg", EncodeJPEG(width, height, 3, px, true));
    // The source pixels take 48 MiB and are no longer needed once the file is written, so they are
    // given back before the decoder asks for its own memory.
    px.clear();
    px.shrink_to_fit();
    CImage image;
    ASSERT_TRUE(image.LoadJPG("huge.jpg"));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(width) * height * 3);
    // Bottom row first: the last file row (grey level 255 after 16384 rows of 0..255) comes first.
    EXPECT_NEAR(image.pixels[0], 255, 4);
    // The last output byte belongs to the top row of the file, which has grey level 0.
    EXPECT_NEAR(image.pixels[image.pixels.size() - 1], 0, 4);
}

// The extension is the text after the first dot: "wall.old.tga" reads as "old.tga", which has no
// reader, so a valid TGA behind that name fails with the not-found line (the texture cache, which
// reads the last dot, then hands out its default texture). Case does not matter.
TEST(ImageLoad, ExtensionAfterTheFirstDotSelectsTheReaderCaseInsensitively)
{
    TempDir dir;
    ASSERT_EQ(mkdir("textury", 0755), 0);
    // The same valid TGA goes behind all the names in the loop below, so where a .tga name fails,
    // the name is the reason and not the data.
    const std::string tga = TGA(1, 1, 24, std::string("\x01\x02\x03", 3));
    // A width of 3 needs three padding bytes per row, so the size and colour checks below also run
    // on a file with padded rows.
    dir.WriteFile("textury/checker.BMP", SolidBMP(3, 2, 10, 20, 30));
    for (const char* name : {"wall.tga", "WALL.TGA", "wall.old.tga", "wall.tga.old", "v.1.tga", "pic.jpeg"})
        dir.WriteFile(std::string("textury/") + name, tga);
    dir.WriteFile("textury/v.1.bmp", SolidBMP(1, 1, 1, 2, 3));
    dir.WriteFile("textury/x.dds", "DDS ");
    dir.WriteFile("textury/noext", tga);
    CImage image;
    ASSERT_TRUE(image.Load("checker.BMP"));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_FALSE(image.alpha);
    // The file stores 30, 20, 10 for this pixel; red first in the result shows that the BMP reader
    // swaps the channels too.
    EXPECT_EQ(image.pixels[0], 10);
    EXPECT_EQ(image.pixels[2], 30);
    for (const char* name : {"wall.tga", "WALL.TGA"})
    {
        ASSERT_TRUE(image.Load(name)) << name;
        EXPECT_EQ(image.pixels, (std::vector<unsigned char>{3, 2, 1})) << name;
    }
    // Successful loads must not leave an error line. This has to be checked before the failing
    // names below add theirs.
    EXPECT_EQ(CountOccurrences(ReadLog(dir), "<!> "), 0u) << ReadLog(dir);

    for (const char* name :
         {"wall.old.tga", "wall.tga.old", "v.1.tga", "v.1.bmp", "x.dds", "noext", "pic.jpeg", "absent.tga"})
    {
        ASSERT_TRUE(image.Load("wall.tga")); // a picture that the failure must drop
        // The log keeps growing through the loop, so the count before the call is needed to show
        // that a failure writes exactly one error line.
        const size_t before = CountOccurrences(ReadLog(dir), "<!> ");
        EXPECT_FALSE(image.Load(name)) << name;
        EXPECT_TRUE(image.pixels.empty()) << name;
        EXPECT_EQ(image.width, 0) << name;
        EXPECT_EQ(image.height, 0) << name;
        EXPECT_EQ(CountOccurrences(ReadLog(dir), "<!> ") - before, 1u) << name;
        EXPECT_TRUE(HasLine(dir, std::string("Image textury\\") + name + " not found.")) << name;
    }
}

TEST(ImageLoad, NamesThatLeaveTheTextureFolderAreRefused)
{
    TempDir dir;
    ASSERT_EQ(mkdir("textury", 0755), 0);
    ASSERT_EQ(mkdir("textury/sub", 0755), 0);
    const std::string tga = TGA(1, 1, 24, std::string("\x01\x02\x03", 3));
    // A readable picture just outside the texture folder: if a name could climb out, its load
    // would succeed and the test would notice.
    dir.WriteFile("outside.tga", tga);
    dir.WriteFile("textury/sub/inside.tga", tga);
    CImage image;
    EXPECT_TRUE(image.Load("sub/inside.tga"));
    // Both kinds of slash separate folders, which is why the refused names below also come with
    // both.
    EXPECT_TRUE(image.Load("sub\\inside.tga"));
    const std::string absolute = dir.Path() + "/outside.tga";
    const std::string longName = std::string(262, 'a') + ".tga"; // "textury\" + 266 = 274 > 269
    for (const std::string& name :
         {std::string("../outside.tga"), std::string("..\\outside.tga"), std::string("sub/../../outside.tga"),
          absolute, std::string("\\outside.tga"), std::string("C:outside.tga"), longName, std::string("")})
    {
        EXPECT_FALSE(image.Load(name.c_str())) << name;
        // The line repeats the name as the caller gave it, even the one that is too long for a
        // path.
        EXPECT_TRUE(HasLine(dir, "Image textury\\" + name + " not found.")) << name;
    }
    EXPECT_FALSE(image.Load(nullptr));
}

// ---- third-party collections ------------------------------------------------------------------

namespace
{
// The trailing slash matters: the tests cut this prefix off a path to get names such as
// "jpeg/misc/rgb.jpg", which they look up or search.
const std::string kImages = std::string(ANIM_REALDATA_DIR) + "/images/";

// Appends to out the path of each file below dir that ends in one of the suffixes, going down into
// subfolders. A folder that cannot be opened adds nothing, which lets callers skip their test when
// the collections are absent. The order is whatever readdir gives, and the suffix comparison is
// case-sensitive.
void Collect(const std::string& dir, const std::vector<std::string>& suffixes, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
    {
        const std::string name = e->d_name;
        // Following these two entries would send the recursion back into the same folder or its
        // parent without end.
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        // The length test before the comparison keeps name.size() - s.size() from wrapping below
        // zero for short names. It also leaves out a file whose whole name is the suffix.
        if (S_ISDIR(st.st_mode))
            Collect(path, suffixes, out);
        else
            for (const std::string& s : suffixes)
                if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
                    out.push_back(path);
    }
    closedir(d);
}

struct Known
{
    int w, h; // 0, 0: must be refused
};

bool Contains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}
} // namespace

TEST(ImageRealData, EveryTGADecodesToItsKnownSizeOrIsRefused)
{
    std::vector<std::string> files;
    Collect(kImages + "tga", {".tga"}, files);
    Collect(kImages + "malformed/tga", {".tga"}, files);
    if (files.empty())
        GTEST_SKIP() << "no third-party images under " << kImages;
    for (const std::string& path : files)
    {
        const std::string rel = path.substr(kImages.size());
        CImage image;
        const bool ok = image.LoadTGA(path.c_str());
        // gdk-pixbuf's uncompressed true-colour files (its "gray" ones are stored as 24-bit RGB).
        const bool plain = Contains(rel, "gdk-pixbuf") && !Contains(rel, "rle") && !Contains(rel, "cmap") &&
                           !Contains(rel, "16bpp");
        // Files are sorted by their names into three groups: plain ones of 48 x 48, the utc24 and
        // utc32 ones of 128 x 128, and the rest, which must be refused. A new file in the
        // collection whose name fits neither of the first two groups is therefore expected to
        // fail.
        if (plain)
        {
            EXPECT_TRUE(ok) << rel;
            EXPECT_EQ(image.width, 48) << rel;
            EXPECT_EQ(image.height, 48) << rel;
        }
        else if (Contains(rel, "utc24") || Contains(rel, "utc32"))
        {
            EXPECT_TRUE(ok) << rel;
            EXPECT_EQ(image.width, 128) << rel;
            EXPECT_EQ(image.height, 128) << rel;
        }
        else
            EXPECT_FALSE(ok) << rel << " is compressed, colour-mapped, grey, 16-bit or broken";
        if (ok)
        {
            EXPECT_EQ(image.pixels.size(),
                      static_cast<size_t>(image.width) * image.height * (image.alpha ? 4 : 3));
        }
    }
}

// The four origins of one picture come out identical.
TEST(ImageRealData, TGAOriginsAgree)
{
    const std::string base = kImages + "tga/gdk-pixbuf-reftests/gtk-logo-";
    CImage first;
    // This first load also finds out whether the collection is present; after it, a missing file
    // is a failure and not a skip.
    if (!first.LoadTGA((base + "24bpp-bottom-left.tga").c_str()))
        GTEST_SKIP() << "no third-party images under " << kImages;
    for (const char* depth : {"24bpp", "32bpp", "gray-8bpp"})
    {
        // The bottom-left file needs no reordering, so it serves as the reference for its depth.
        // Depths are not compared with each other, as the 32-bit pictures can carry a fourth byte
        // per pixel.
        CImage reference;
        ASSERT_TRUE(reference.LoadTGA((base + depth + "-bottom-left.tga").c_str()));
        for (const char* origin : {"bottom-right", "top-left", "top-right"})
        {
            CImage other;
            ASSERT_TRUE(other.LoadTGA((base + depth + "-" + origin + ".tga").c_str()));
            // Comparing inside EXPECT_TRUE keeps the pixel bytes out of the failure message.
            EXPECT_TRUE(other.pixels == reference.pixels) << depth << " " << origin;
        }
    }
}

TEST(ImageRealData, EveryJPEGDecodesToItsKnownSizeOrIsRefused)
{
    std::vector<std::string> files;
    Collect(kImages + "jpeg", {".jpg", ".jpeg"}, files);
    Collect(kImages + "malformed/jpeg", {".jpg", ".jpeg"}, files);
    if (files.empty())
        GTEST_SKIP() << "no third-party images under " << kImages;
    const std::map<std::string, Known> known = {
        {"jpeg/gdk-pixbuf/cat.jpg", {512, 512}},
        {"jpeg/gdk-pixbuf/dpi.jpeg", {48, 48}},
        {"jpeg/gdk-pixbuf/icc-profile.jpeg", {48, 48}},
        {"jpeg/misc/blank_800x280.jpg", {800, 280}},
        {"jpeg/misc/extraneous-data.jpg", {16, 16}},
        {"jpeg/misc/grayscale_16x24_sampling2x2.jpg", {16, 24}},
        {"jpeg/misc/grayscale_24x16_sampling2x2.jpg", {24, 16}},
        {"jpeg/misc/grayscale_large.jpg", {1000, 1}},
        {"jpeg/misc/grayscale_long.jpg", {1, 1000}},
        {"jpeg/misc/grayscale_square.jpg", {10, 10}},
        {"jpeg/misc/non-interleaved-mcu.jpg", {64, 16}},
        {"jpeg/misc/progressive3.jpg", {650, 470}},
        {"jpeg/misc/progressive_cat.jpg", {320, 240}},
        {"jpeg/misc/progressive_test.jpg", {32, 23}},
        {"jpeg/misc/restarts.jpg", {33, 33}},
        {"jpeg/misc/rgb.jpg", {500, 333}},
        {"jpeg/mozilla/jpg-gray.jpg", {32, 32}},
        {"jpeg/mozilla/jpg-progressive.jpg", {32, 32}},
        {"jpeg/mozilla/jpg-srgb-icc.jpg", {1, 1}},
        {"jpeg/misc/ycck.jpg", {0, 0}},
        {"jpeg/mozilla/jpg-cmyk-1.jpg", {0, 0}},
        {"jpeg/mozilla/jpg-cmyk-2.jpg", {0, 0}},
        {"jpeg/mozilla/jpg-size-6x6.jpg", {0, 0}}, // a PNG under a JPEG name
        {"malformed/jpeg/empty.jpg", {0, 0}},
        {"malformed/jpeg/max_size.jpg", {0, 0}},
        {"malformed/jpeg/null_height.jpg", {0, 0}},
        {"malformed/jpeg/missing-sof.jpg", {0, 0}},
        {"malformed/jpeg/missing-sos.jpg", {0, 0}},
    };
    // Counts the files whose result is known in advance, decodable or refused, so that the sum at
    // the end shows when one of them was not found.
    size_t checked = 0;
    for (const std::string& path : files)
    {
        const std::string rel = path.substr(kImages.size());
        CImage image;
        const bool ok = image.LoadJPG(path.c_str());
        auto k = known.find(rel);
        // -1 stands for a file with no known result: it skips both branches below and is just
        // checked for a buffer that agrees with its outcome.
        Known expect{-1, -1};
        if (k != known.end())
            expect = k->second;
        else
        {
            int n = 0;
            // The size is part of these names: "jpg-size-7x7.jpg" gives n = 7 and so 7 x 7. The
            // table is searched first, so the 6x6 file keeps its entry as refused and never gets
            // here.
            if (std::sscanf(rel.c_str(), "jpeg/mozilla/jpg-size-%dx", &n) == 1)
                expect = {n, n};
        }
        if (expect.w > 0)
        {
            ++checked;
            EXPECT_TRUE(ok) << rel;
            EXPECT_EQ(image.width, expect.w) << rel;
            EXPECT_EQ(image.height, expect.h) << rel;
        }
        else if (expect.w == 0)
        {
            ++checked;
            EXPECT_FALSE(ok) << rel;
        }
        if (ok)
        {
            // Three bytes per pixel hold for the grey files too, because the reader widens them to
            // RGB.
            EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 3) << rel;
        }
        else
        {
            EXPECT_TRUE(image.pixels.empty()) << rel;
        }
    }
    // A table entry without its file lowers the count, so an incomplete collection fails here even
    // if all the files present behave.
    EXPECT_EQ(checked, known.size() + 14); // plus the 14 decodable jpg-size-NxN files
}
