// CImagePrefetch without a GPU: prefetched images come back as a direct decode gives them (pixels
// and mipmap chain), failures come back unlogged for the caller to report in its place, names
// without a texture extension are never started, and images nobody prefetched are not handed out.
#include "render/image_prefetch.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

using namespace fixtures;

namespace
{
// An uncompressed 24-bit TGA of w x h pixels whose bytes count up from seed.
std::string CountingTGA(int w, int h, unsigned char seed)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = 24;
    for (int i = 0; i < w * h * 3; ++i)
        t.push_back(static_cast<char>(seed + i));
    return t;
}
} // namespace

TEST(ImagePrefetch, TakesWhatADirectDecodeGivesAndLogsNothing)
{
    TempDir dir;
    mkdir("textury", 0755);
    dir.WriteFile("textury/a.tga", CountingTGA(8, 4, 1));
    dir.WriteFile("textury/b.tga", CountingTGA(2, 2, 50));
    CImagePrefetch& prefetch = CImagePrefetch::Instance();
    prefetch.Prefetch({"a.tga", "missing.tga", "b.tga", "photo.png", "a.tga"});
    EXPECT_EQ(prefetch.GetWaitingCount(), 3u) << "png is no texture; a.tga is waiting once";

    for (const char* name : {"b.tga", "a.tga"}) // in any order
    {
        DECODED_IMAGE taken, direct;
        ASSERT_TRUE(prefetch.Take(name, taken)) << name;
        DecodeTextureImage(name, true, direct);
        ASSERT_TRUE(taken.ok) << name;
        EXPECT_EQ(taken.image.width, direct.image.width);
        EXPECT_EQ(taken.image.height, direct.image.height);
        EXPECT_EQ(taken.rgba, direct.rgba) << name;
        EXPECT_EQ(taken.mips.pixels, direct.mips.pixels) << name;
        EXPECT_EQ(taken.mips.levels.size(), direct.mips.levels.size()) << name;
        EXPECT_FALSE(prefetch.Take(name, taken)) << "handed out once";
    }
    // An image without alpha is handed over as four-byte pixels: its own bytes and A = 255.
    DECODED_IMAGE decoded;
    CImage image;
    ASSERT_TRUE(image.Load("b.tga"));
    DecodeTextureImage("b.tga", false, decoded);
    ASSERT_EQ(decoded.rgba.size(), image.pixels.size() / 3 * 4);
    for (size_t i = 0; i < image.pixels.size() / 3; ++i)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(decoded.rgba[4 * i + c], c < 3 ? image.pixels[3 * i + c] : 255) << i;
    EXPECT_TRUE(decoded.mips.levels.empty()) << "no chain asked for";

    DECODED_IMAGE missing;
    ASSERT_TRUE(prefetch.Take("missing.tga", missing));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(Log(dir).find("not found"), std::string::npos) << "the caller logs the failure in its place";
    DECODED_IMAGE none;
    EXPECT_FALSE(prefetch.Take("photo.png", none));
    EXPECT_FALSE(prefetch.Take("never.tga", none));
    EXPECT_EQ(prefetch.GetWaitingCount(), 0u);
}

TEST(ImagePrefetch, ClearDropsWhatNobodyTook)
{
    TempDir dir;
    mkdir("textury", 0755);
    dir.WriteFile("textury/c.tga", CountingTGA(4, 4, 9));
    CImagePrefetch& prefetch = CImagePrefetch::Instance();
    prefetch.Prefetch({"c.tga"});
    prefetch.Clear();
    EXPECT_EQ(prefetch.GetWaitingCount(), 0u);
    DECODED_IMAGE image;
    EXPECT_FALSE(prefetch.Take("c.tga", image));
}
