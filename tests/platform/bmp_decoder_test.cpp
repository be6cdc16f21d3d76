// DIB decoder: every bit depth and row order on built fixtures, run-length streams, refusal of
// malformed headers, and the third-party BMP collections (decode to the known size or refuse).
#include "platform/bmp_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Builds small BMP files in memory, decodes them and compares pixels, then runs the decoder over
// image collections on disk. A Spec holds the header fields, Rows encodes the fixed picture for a
// bit depth and row order, Build joins both into a file, and Decode and Pixel give access to the
// result. The expected output is tightly packed R, G, B with the bottom row first. The tests on
// real files skip themselves when the images are not there.
struct RGB3
{
    uint8_t r, g, b;
    bool operator==(const RGB3& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The first three colours have three different channel values each, so swapped channels show up.
// The first two also form the whole palette of the 1-bit cases.
const RGB3 kColours[6] = {{200, 10, 20},   {30, 220, 40}, {50, 60, 230},
                          {255, 255, 255}, {0, 0, 0},     {250, 240, 5}};

// Stores the low byte first and drops anything above 16 bits: 0x1234 becomes 34 12.
void Put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The defaults describe an uncompressed 24-bit picture of 3 x 2, so a test sets only the fields it
// is about. Nothing here checks that the fields agree, which is what lets the refusal tests
// describe broken files.
struct Spec
{
    uint32_t headerSize = 40;
    int32_t width = 3;
    int32_t height = 2; // negative: top-down
    uint16_t planes = 1;
    uint16_t bpp = 24;
    uint32_t compression = 0;
    // Stays 0 in the tests with a six-entry palette, so the decoder has to accept fewer entries
    // than the bit depth allows.
    uint32_t colorsUsed = 0;
    std::vector<RGB3> palette;
    std::vector<uint32_t> masks; // after a 40-byte header, or inside a larger one
    std::string pixels;          // exactly as stored in the file
};

// The info part is assembled first because the file header stores sizes that depend on it. With a
// 40-byte header and 24 pixel bytes, the pixel offset is 14 + 40 = 54 and the file size 78.
std::string Build(const Spec& s)
{
    std::string info;
    Put32(info, s.headerSize);
    // The 12-byte header has 16-bit sides and no fields for compression, masks or palette size, so
    // those Spec members have no effect here.
    if (s.headerSize == 12)
    {
        Put16(info, static_cast<unsigned>(s.width));
        Put16(info, static_cast<unsigned>(s.height));
        Put16(info, s.planes);
        Put16(info, s.bpp);
    }
    else
    {
        Put32(info, static_cast<uint32_t>(s.width));
        Put32(info, static_cast<uint32_t>(s.height));
        Put16(info, s.planes);
        Put16(info, s.bpp);
        Put32(info, s.compression);
        Put32(info, static_cast<uint32_t>(s.pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, s.colorsUsed);
        Put32(info, 0);
        if (s.headerSize > 40)
        {
            // Four mask slots directly follow the first 40 bytes, with 0 for a mask not given.
            // They fill a 56-byte header exactly; a 124-byte one gets 68 more zero bytes. A header
            // size between 41 and 55 would cut the masks off again.
            for (size_t i = 0; i < 4; ++i)
                Put32(info, i < s.masks.size() ? s.masks[i] : 0);
            info.resize(s.headerSize, '\0');
        }
        else
            for (uint32_t m : s.masks)
                Put32(info, m);
    }
    // Palette entries are stored B, G, R. A fourth, zero byte follows except after the 12-byte
    // header, whose entries are three bytes long.
    for (const RGB3& c : s.palette)
    {
        info.push_back(static_cast<char>(c.b));
        info.push_back(static_cast<char>(c.g));
        info.push_back(static_cast<char>(c.r));
        if (s.headerSize != 12)
            info.push_back('\0');
    }
    std::string file = "BM";
    Put32(file, static_cast<uint32_t>(14 + info.size() + s.pixels.size()));
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>(14 + info.size()));
    return file + info + s.pixels;
}

// The 3 x 2 test picture as colour indices, top row first.
const int kPicture[2][3] = {{0, 1, 2}, {3, 4, 5}};

// Rows of the picture as stored: bottom row first unless topDown; 4-byte padded.
std::string Rows(int bpp, bool topDown, int colourLimit)
{
    std::string data;
    for (int r = 0; r < 2; ++r)
    {
        // Stored row 0 is picture row 0 when topDown is set and picture row 1 otherwise.
        const int* row = kPicture[topDown ? r : 1 - r];
        std::string bytes;
        if (bpp <= 8)
        {
            // Indices are packed from the high bits down. At 4 bits the row 0, 1, 2 becomes 0x01
            // 0x20; at 1 bit the same row, taken modulo 2, is 010 and becomes 0x40.
            uint32_t acc = 0;
            int bits = 0;
            for (int x = 0; x < 3; ++x)
            {
                acc = (acc << bpp) | static_cast<uint32_t>(row[x] % colourLimit);
                bits += bpp;
                // An exact match with 8 is enough because the depths used here, 1, 4 and 8, divide
                // 8.
                if (bits == 8)
                {
                    bytes.push_back(static_cast<char>(acc));
                    acc = 0;
                    bits = 0;
                }
            }
            if (bits)
                bytes.push_back(static_cast<char>(acc << (8 - bits)));
        }
        else
            for (int x = 0; x < 3; ++x)
            {
                const RGB3& c = kColours[row[x]];
                // The colour 200, 10, 20 is cut to 25, 2, 2 and stored as 0xC842.
                if (bpp == 16) // 5-6-5
                    Put16(bytes, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
                else
                {
                    bytes.push_back(static_cast<char>(c.b));
                    bytes.push_back(static_cast<char>(c.g));
                    bytes.push_back(static_cast<char>(c.r));
                    // The fourth byte is not zero, so a decoder that took it for a colour channel
                    // would give a visibly wrong pixel.
                    if (bpp == 32)
                        bytes.push_back('\x7F');
                }
            }
        // Each stored row is a multiple of four bytes long: the nine bytes of a 24-bit row become
        // 12, the six of a 16-bit row become 8.
        while (bytes.size() % 4)
            bytes.push_back('\0');
        data += bytes;
    }
    return data;
}

bool Decode(const std::string& file, DIB_IMAGE& image)
{
    return DecodeDIBImage(reinterpret_cast<const unsigned char*>(file.data()), file.size(), image);
}

// Output rows have no padding, so in a 3-pixel-wide image x 1 of row 1 starts at byte (1 * 3 + 1)
// * 3 = 12. The caller must stay inside the image, as nothing is checked here.
RGB3 Pixel(const DIB_IMAGE& image, int x, int row)
{
    const unsigned char* p = &image.data[(static_cast<size_t>(row) * image.sizeX + x) * 3];
    return {p[0], p[1], p[2]};
}
} // namespace

struct DepthCase
{
    uint16_t bpp;
    bool topDown;
    uint32_t headerSize;
};

class DIBDepths : public ::testing::TestWithParam<DepthCase>
{
};

// Output row 0 is the picture's bottom row whatever the file's row order; palettes map indices.
TEST_P(DIBDepths, DecodesPictureBottomRowFirst)
{
    const DepthCase c = GetParam();
    // Rows and the expected values must use the same limit, since a 1-bit pixel can only name
    // colours 0 and 1.
    const int colourLimit = c.bpp == 1 ? 2 : 6;
    Spec s;
    s.headerSize = c.headerSize;
    s.bpp = c.bpp;
    s.height = c.topDown ? -2 : 2;
    if (c.bpp <= 8)
        s.palette.assign(kColours, kColours + (c.bpp == 1 ? 2 : 6));
    if (c.bpp == 16)
    {
        // Compression 3 announces explicit channel masks. Without it a 16-bit BMP is read as
        // 5-5-5, which does not match the 5-6-5 pixels from Rows.
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
    }
    s.pixels = Rows(c.bpp, c.topDown, colourLimit);
    DIB_IMAGE image;
    ASSERT_TRUE(Decode(Build(s), image));
    ASSERT_EQ(image.sizeX, 3);
    ASSERT_EQ(image.sizeY, 2);
    ASSERT_EQ(image.data.size(), 18u);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
        {
            // Output row 0 is compared with picture row 1, because the picture is listed from the
            // top.
            RGB3 want = kColours[kPicture[1 - row][x] % colourLimit];
            // Widening rounds to the nearest value, and the lost low bits do not come back: 200,
            // 10, 20 is expected as 206, 8, 16.
            if (c.bpp == 16) // 5 and 6 bits widened back to 8
                want = {static_cast<uint8_t>(((want.r >> 3) * 255 + 15) / 31),
                        static_cast<uint8_t>(((want.g >> 2) * 255 + 31) / 63),
                        static_cast<uint8_t>(((want.b >> 3) * 255 + 15) / 31)};
            const RGB3 got = Pixel(image, x, row);
            EXPECT_EQ(got, want) << "x " << x << " row " << row << " got " << int(got.r) << "," << int(got.g)
                                 << "," << int(got.b);
        }
}

// The 40-byte header runs at each depth. The other sizes cover masks inside the header (56), a
// palette behind a longer header (108), a long header without a palette (124), and 16-bit sides
// with three-byte palette entries (12).
INSTANTIATE_TEST_SUITE_P(Depths, DIBDepths,
                         ::testing::Values(DepthCase{1, false, 40}, DepthCase{1, true, 40},
                                           DepthCase{4, false, 40}, DepthCase{4, true, 40},
                                           DepthCase{8, false, 40}, DepthCase{8, true, 40},
                                           DepthCase{24, false, 40}, DepthCase{24, true, 40},
                                           DepthCase{32, false, 40}, DepthCase{32, true, 40},
                                           DepthCase{16, false, 40}, DepthCase{16, true, 56},
                                           DepthCase{8, false, 12}, DepthCase{24, false, 12},
                                           DepthCase{24, true, 124}, DepthCase{8, false, 108}));

TEST(DIBDecoder, RunLengthStreamsDecodeRunsLiteralsDeltasAndLeaveGapsBlack)
{
    Spec s;
    s.width = 6;
    s.height = 3;
    s.bpp = 8;
    s.compression = 1;
    s.palette.assign(kColours, kColours + 6);
    // Row 0: two of colour 1, end of line. Row 1: literal 2, 3, 5 (padded to even). Move right 1
    // and up 1, one pixel of colour 0, end of bitmap.
    s.pixels = std::string("\x02\x01"
                           "\x00\x00"
                           "\x00\x03\x02\x03\x05\x00"
                           "\x00\x02\x01\x01"
                           "\x01\x00"
                           "\x00\x01",
                           18);
    // The length 18 is passed explicitly because the stream contains zero bytes that would
    // otherwise end the string. After the literal the position is x 3, row 1; the move leads to x
    // 4, row 2, where the single pixel lands.
    DIB_IMAGE image;
    ASSERT_TRUE(Decode(Build(s), image));
    // Skipped pixels are black and not palette entry 0, which is 200, 10, 20 in this palette.
    const RGB3 black = {0, 0, 0};
    // The row numbers need no flipping: the stream starts with the bottom row, and so does the
    // output.
    const struct
    {
        int x, row;
        RGB3 colour;
    } expected[] = {{0, 0, kColours[1]}, {1, 0, kColours[1]}, {2, 0, black},       {5, 0, black},
                    {0, 1, kColours[2]}, {1, 1, kColours[3]}, {2, 1, kColours[5]}, {3, 1, black},
                    {0, 2, black},       {3, 2, black},       {4, 2, kColours[0]}, {5, 2, black}};
    for (const auto& e : expected)
        EXPECT_EQ(Pixel(image, e.x, e.row), e.colour) << e.x << "," << e.row;

    // RLE4: a run alternates the two nibbles.
    s.compression = 2;
    s.bpp = 4;
    s.height = 1;
    // Three pixels from the byte 0x12 give colours 1, 2, 1, and the fourth pixel is never written.
    // The stream stops after an end of line, without an end-of-bitmap code, and must still decode.
    s.pixels = std::string("\x03\x12\x00\x00", 4);
    ASSERT_TRUE(Decode(Build(s), image));
    EXPECT_EQ(Pixel(image, 0, 0), kColours[1]);
    EXPECT_EQ(Pixel(image, 1, 0), kColours[2]);
    EXPECT_EQ(Pixel(image, 2, 0), kColours[1]);
    EXPECT_EQ(Pixel(image, 3, 0), black);

    // A run past the right edge is clipped; a stream cut inside an instruction just ends.
    s.compression = 1;
    s.bpp = 8;
    // The run asks for 255 pixels in a row of six, and the last zero lacks the byte that would say
    // what it means.
    s.pixels = std::string("\xFF\x02\x00", 3);
    ASSERT_TRUE(Decode(Build(s), image));
    EXPECT_EQ(Pixel(image, 5, 0), kColours[2]);
    // A literal longer than the bytes left is not read.
    s.pixels = std::string("\x00\x40\x01\x02", 4);
    // The literal claims 0x40 = 64 indices but only two bytes follow. The decode still succeeds,
    // and not even those two are drawn.
    ASSERT_TRUE(Decode(Build(s), image));
    EXPECT_EQ(Pixel(image, 0, 0), black);
}

TEST(DIBDecoder, LastRowWithoutPaddingIsAccepted)
{
    Spec s;
    s.pixels = Rows(24, false, 6);
    s.pixels.resize(s.pixels.size() - 3); // 9 bytes of the 12-byte last row
    DIB_IMAGE image;
    // 12 bytes for the first row plus the nine real bytes of the last one: 21 is the smallest size
    // accepted here.
    EXPECT_TRUE(Decode(Build(s), image));
    s.pixels.resize(s.pixels.size() - 1); // now a pixel byte is missing
    EXPECT_FALSE(Decode(Build(s), image));
    // The call before filled this image, so a refusal has to clear old pixels as well.
    EXPECT_TRUE(image.data.empty());
}

TEST(DIBDecoder, MalformedHeadersAreRefused)
{
    // Starts each case from a file that decodes, so that the field changed afterwards is the
    // reason for the refusal.
    const auto base = []
    {
        Spec s;
        s.pixels = Rows(24, false, 6);
        return s;
    };
    struct Case
    {
        const char* what;
        std::string file;
    };
    std::vector<Case> cases;
    // Takes the Spec by value and builds the file at once, so s can be reset for the next case.
    const auto add = [&](const char* what, Spec s) { cases.push_back({what, Build(s)}); };
    cases.push_back({"empty", ""});
    cases.push_back({"file header only", Build(base()).substr(0, 14)});
    cases.push_back({"cut inside the info header", Build(base()).substr(0, 30)});
    {
        std::string f = Build(base());
        f[1] = 'A'; // "BA": an OS/2 bitmap array
        cases.push_back({"wrong magic", f});
    }
    {
        std::string f = Build(base());
        // Bytes 10 to 13 hold the pixel offset, low byte first. This makes it 65535 in a file of
        // 78 bytes.
        f[10] = '\xFF', f[11] = '\xFF', f[12] = '\0', f[13] = '\0'; // pixels beyond the end
        cases.push_back({"pixel offset past the end", f});
    }
    Spec s = base();
    // Build still writes the full 40-byte layout; only the stated size is wrong.
    s.headerSize = 8;
    add("header size 8", s);
    s = base();
    // Build pads the header to 200 bytes, so the file is not cut short and the size itself has to
    // be refused.
    s.headerSize = 200;
    add("header size 200", s);
    s = base();
    s.width = 0;
    add("width 0", s);
    s = base();
    s.width = -3;
    add("negative width", s);
    s = base();
    s.height = 0;
    add("height 0", s);
    s = base();
    s.planes = 2;
    add("two planes", s);
    s = base();
    s.bpp = 3;
    add("3 bits", s);
    s = base();
    s.bpp = 64;
    add("64 bits", s);
    s = base();
    s.compression = 4;
    add("JPEG inside", s);
    s = base();
    s.compression = 5;
    add("PNG inside", s);
    s = base();
    s.bpp = 8;
    s.compression = 1;
    // The same settings with a positive height are valid for a run-length picture; only the row
    // order is at fault.
    s.height = -2;
    s.palette.assign(kColours, kColours + 6);
    add("run-length top-down", s);
    s = base();
    s.bpp = 24;
    s.compression = 1;
    add("RLE8 at 24 bits", s);
    s = base();
    // A row of 2^30 pixels at three bytes each does not fit a 32-bit integer, so a size computed
    // in 32 bits would wrap.
    s.width = 1 << 30;
    add("huge width", s);
    s = base();
    s.width = kMaxDIBSide;
    s.height = kMaxDIBSide;
    add("more pixels than the limit", s);
    s = base();
    // This value has no positive counterpart in 32 bits, so taking the absolute height in an int
    // would overflow. It is written as a subtraction because 2147483648 is not an int literal.
    s.height = -2147483647 - 1;
    add("most negative height", s);
    s = base();
    // The output would need 4096 * 4096 * 3 bytes, about 50 million, while the file holds 24 bytes
    // of pixels.
    s.width = 4096;
    s.height = 4096;
    add("large picture with a few bytes of pixels", s);
    s = base();
    s.bpp = 8;
    s.colorsUsed = 200;
    // Eight bytes are exactly two padded rows of three 8-bit pixels, so the missing palette is the
    // only thing wrong.
    s.pixels = std::string(8, '\0');
    add("palette past the end", s); // no palette written, 200 entries claimed
    s = base();
    s.bpp = 32;
    s.compression = 3;
    // The file ends right after the 40-byte header, where the three masks should start.
    s.pixels = "";
    add("bit fields cut off", s);
    for (const Case& c : cases)
    {
        DIB_IMAGE image;
        // A value left from earlier use must be reset by the refusal, not merely left untouched.
        image.sizeX = 99;
        EXPECT_FALSE(Decode(c.file, image)) << c.what;
        EXPECT_EQ(image.sizeX, 0) << c.what;
        EXPECT_TRUE(image.data.empty()) << c.what;
    }
    DIB_IMAGE image;
    EXPECT_FALSE(DecodeDIBImage(nullptr, 10, image));
    EXPECT_FALSE(LoadDIBImage("no such file.bmp", image));
}

// ---- third-party collections ------------------------------------------------------------------

namespace
{
// The trailing slash matters: the size test cuts this prefix off a path to get the key for
// MustDecode.
const std::string kImages = std::string(ANIM_REALDATA_DIR) + "/images/";

// Walks the folder recursively and appends to out, so several calls can fill one list. A folder
// that cannot be opened adds nothing, which lets the caller treat an empty list as missing images.
// The extension is matched in lower case only.
void CollectBMPs(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
    {
        const std::string name = e->d_name;
        // Following these two entries would make the recursion run in circles.
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            CollectBMPs(path, out);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0)
            out.push_back(path);
    }
    closedir(d);
}

struct Size
{
    int w, h;
};

// Known sizes of the well-formed files (those must decode).
const std::map<std::string, Size>& MustDecode()
{
    // Built on the first call and shared afterwards. The keys are paths relative to kImages and
    // have to match the files on disk exactly.
    static const std::map<std::string, Size> sizes = []
    {
        std::map<std::string, Size> m;
        for (const char* n : {"pal1",   "pal1bg",   "pal1wb",    "pal4",         "pal4gs",    "pal4rle",
                              "pal8-0", "pal8",     "pal8gs",    "pal8os2",      "pal8rle",   "pal8topdown",
                              "pal8v4", "pal8v5",   "rgb16-565", "rgb16-565pal", "rgb16",     "rgb16bfdef",
                              "rgb24",  "rgb24pal", "rgb32",     "rgb32bf",      "rgb32bfdef"})
            m[std::string("bmp/bmpsuite-2.8/g/") + n + ".bmp"] = {127, 64};
        m["bmp/bmpsuite-2.8/g/pal8nonsquare.bmp"] = {127, 32};
        m["bmp/bmpsuite-2.8/g/pal8w124.bmp"] = {124, 61};
        m["bmp/bmpsuite-2.8/g/pal8w125.bmp"] = {125, 62};
        m["bmp/bmpsuite-2.8/g/pal8w126.bmp"] = {126, 63};
        for (const char* n : {"Core_1_Bit", "Core_4_Bit", "Core_8_Bit", "V4_24_Bit", "V5_24_Bit"})
            m[std::string("bmp/image-rs/") + n + ".bmp"] = {435, 353};
        for (const char* n : {"Info_1_Bit", "Info_4_Bit", "Info_8_Bit", "Info_A8_R8_G8_B8", "Info_R8_G8_B8",
                              "Info_X1_R5_G5_B5", "V3_A1_R5_G5_B5", "V3_A4_R4_G4_B4", "V3_R5_G6_B5",
                              "V3_X4_R4_G4_B4", "V3_X8_R8_G8_B8"})
        {
            m[std::string("bmp/image-rs/") + n + ".bmp"] = {6, 6};
            m[std::string("bmp/image-rs/") + n + "_Top_Down.bmp"] = {6, 6};
        }
        for (const char* n : {"V4_A8_R8_G8_B8", "V4_R5_G6_B5", "V5_A1_R5_G5_B5"})
            m[std::string("bmp/image-rs/") + n + ".bmp"] = {16, 16};
        m["bmp/image-rs/V5_A8_R8_G8_B8_Rgb.bmp"] = {32, 32};
        m["bmp/image-rs/V5_A8_R8_G8_B8_Rgb_BadMask.bmp"] = {4, 4};
        m["bmp/mandatory-bitmasks.bmp"] = {350, 400};
        return m;
    }();
    return sizes;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed load
// the test goes on with whatever the decoder left in the image.
DIB_IMAGE LoadReal(const std::string& relative)
{
    DIB_IMAGE image;
    EXPECT_TRUE(LoadDIBImage((kImages + relative).c_str(), image)) << relative;
    return image;
}
} // namespace

TEST(DIBRealData, EveryFileDecodesToItsKnownSizeOrIsRefused)
{
    std::vector<std::string> files;
    CollectBMPs(kImages + "bmp", files);
    CollectBMPs(kImages + "malformed/bmp", files);
    if (files.empty())
        GTEST_SKIP() << "no third-party images under " << kImages;
    size_t decoded = 0, mustDecode = 0;
    for (const std::string& path : files)
    {
        const std::string relative = path.substr(kImages.size());
        DIB_IMAGE image;
        const bool ok = LoadDIBImage(path.c_str(), image);
        decoded += ok;
        const auto known = MustDecode().find(relative);
        if (known != MustDecode().end())
        {
            // Counts the table entries met on disk, for the comparison after the loop.
            ++mustDecode;
            EXPECT_TRUE(ok) << relative;
            EXPECT_EQ(image.sizeX, known->second.w) << relative;
            EXPECT_EQ(image.sizeY, known->second.h) << relative;
        }
        else if (ok && relative.rfind("bmp/bmpsuite-2.8/", 0) == 0)
        {
            // Questionable and bad suite files all show the suite's 127 x 64 picture.
            EXPECT_EQ(image.sizeX, 127) << relative;
            EXPECT_EQ(image.sizeY, 64) << relative;
        }
        if (ok)
            EXPECT_EQ(image.data.size(), static_cast<size_t>(image.sizeX) * image.sizeY * 3) << relative;
        else
            EXPECT_TRUE(image.data.empty()) << relative;
    }
    // A known file that is missing from disk fails here; the loop alone would not notice it.
    EXPECT_EQ(mustDecode, MustDecode().size());
    // At least one file outside the table has to decode too.
    EXPECT_GT(decoded, mustDecode);
}

// Encodings of one picture (palette, bit fields, OS/2 and later headers, run-length, top-down)
// must decode to the same pixels.
TEST(DIBRealData, EncodingsOfOnePictureDecodeAlike)
{
    struct stat st;
    if (stat((kImages + "bmp").c_str(), &st) != 0)
        GTEST_SKIP() << "no third-party images under " << kImages;
    const std::vector<std::vector<std::string>> groups = {
        {"g/pal8.bmp", "g/pal8-0.bmp", "g/pal8os2.bmp", "g/pal8rle.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp",
         "g/pal8v5.bmp", "q/pal8os2v2.bmp", "q/pal8os2v2-16.bmp", "q/pal8oversizepal.bmp", "q/pal8offs.bmp"},
        {"g/rgb24.bmp", "g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp",
         "q/rgb32-xbgr.bmp", "q/rgb32h52.bmp"},
        {"g/pal4.bmp", "g/pal4rle.bmp"},
    };
    // The first name of each group is the reference for the others. Only the pixel bytes are
    // compared, not the sides.
    for (const auto& group : groups)
    {
        const DIB_IMAGE first = LoadReal("bmp/bmpsuite-2.8/" + group[0]);
        for (size_t i = 1; i < group.size(); ++i)
            EXPECT_TRUE(LoadReal("bmp/bmpsuite-2.8/" + group[i]).data == first.data) << group[i];
    }
    const DIB_IMAGE rgb = LoadReal("bmp/image-rs/Info_R8_G8_B8.bmp");
    for (const char* n : {"Info_R8_G8_B8_Top_Down", "Info_4_Bit", "Info_8_Bit_Top_Down", "Info_A8_R8_G8_B8",
                          "Info_X1_R5_G5_B5_Top_Down", "V3_A1_R5_G5_B5", "V3_A4_R4_G4_B4_Top_Down",
                          "V3_R5_G6_B5", "V3_X8_R8_G8_B8_Top_Down"})
        EXPECT_TRUE(LoadReal(std::string("bmp/image-rs/") + n + ".bmp").data == rgb.data) << n;
}

// The first stored pixel of the 24-bit suite file (bottom-left, bytes B, G, R) is output pixel 0.
TEST(DIBRealData, ChannelOrderMatchesTheFileBytes)
{
    const std::string path = kImages + "bmp/bmpsuite-2.8/g/rgb24.bmp";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        GTEST_SKIP() << "no third-party images under " << kImages;
    unsigned char header[14];
    ASSERT_EQ(std::fread(header, 1, 14, f), 14u);
    // Uses the low three of the four offset bytes, enough for any offset below 16 MB.
    const long offset = header[10] | (header[11] << 8) | (header[12] << 16);
    unsigned char bgr[3];
    ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
    ASSERT_EQ(std::fread(bgr, 1, 3, f), 3u);
    std::fclose(f);
    const DIB_IMAGE image = LoadReal("bmp/bmpsuite-2.8/g/rgb24.bmp");
    ASSERT_GE(image.data.size(), 3u);
    // The file stores B, G, R and the output R, G, B, so the first and third bytes change places.
    EXPECT_EQ(image.data[0], bgr[2]);
    EXPECT_EQ(image.data[1], bgr[1]);
    EXPECT_EQ(image.data[2], bgr[0]);
}
