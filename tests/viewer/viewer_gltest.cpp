// The viewer as a script runs it: an imported character shown by `animview --stills` on a private
// X server, its stills read back: in the bind pose's still the character lies inside the middle of
// the frame; the clip's contact sheet, as large as that still, shows the character in every tile,
// moving from one sampled time to the next; neither has text in the frame rate's corner.
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"
#include "viewer/contact_sheet.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace
{
const std::string kRealData = ANIM_REALDATA_DIR;
const int kClear[3] = {51, 128, 178}; // the renderer's clear colour (0.2, 0.5, 0.7)
const int kTextCorner[2] = {160, 40}; // width, height (pixels): the bottom-left corner of the text
const int kGrey = 115;                // the grid's lines (0.45)
const int kDiff = 24;                 // a channel difference that is not noise

struct IMAGE
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // top row first
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

IMAGE Load(const std::string& path)
{
    IMAGE image;
    int c = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &c, 3);
    if (data)
    {
        image.rgb.assign(data, data + static_cast<size_t>(image.width) * image.height * 3);
        stbi_image_free(data);
    }
    return image;
}

int Difference(const unsigned char* a, const int* b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

bool InMask(const IMAGE& image, int x)
{
    return x >= image.width / 8 && x < image.width * 7 / 8;
}

// Neither the sky nor a grid line.
bool Character(const unsigned char* p)
{
    const int grey[3] = {kGrey, kGrey, kGrey};
    return Difference(p, kClear) > kDiff && Difference(p, grey) > kDiff;
}

// The font's white letters in the bottom-left corner (the frame's top row first in the image).
int TextPixels(const IMAGE& image)
{
    int count = 0;
    for (int y = image.height - kTextCorner[1]; y < image.height; ++y)
        for (int x = 0; x < kTextCorner[0]; ++x)
            count += image.At(x, y)[0] > 200 && image.At(x, y)[1] > 200 && image.At(x, y)[2] > 200;
    return count;
}

// A tile of the sheet in image rows (top row first).
struct AREA
{
    int x, y, width, height;
};
AREA TileArea(const IMAGE& sheet, int column, int row)
{
    const contact_sheet::TILE t = contact_sheet::Tile(sheet.width, sheet.height, column, row);
    return AREA{t.x, sheet.height - t.y - t.height, t.width, t.height};
}
} // namespace

TEST(Viewer, StillsShowTheImportedCharacterInTheBindPoseAndMovingOnItsSheet)
{
    if (!fs::is_directory(kRealData + "/gltf"))
        GTEST_SKIP() << "no third-party models under " << kRealData;
    XvfbServer server;
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    {
        ChildProcess import;
        ASSERT_TRUE(import.Start(ANIM_BIN_DIR "/xq2import", {kRealData + "/gltf/CesiumMan.glb", "model"},
                                 dir.Path(), {}));
        ASSERT_EQ(import.Wait(240.0), 0) << import.Stderr();
    }
    ChildProcess viewer;
    ASSERT_TRUE(viewer.Start(ANIM_BIN_DIR "/animview", {"--stills", "model"}, dir.Path(),
                             {{"DISPLAY", server.Display()}}));
    ASSERT_EQ(viewer.Wait(240.0), 0) << viewer.Stderr();

    const IMAGE bind = Load(dir.Path() + "/model/screenshots/00_bind.png");
    const IMAGE sheet = Load(dir.Path() + "/model/screenshots/01_CesiumMan_clip0.png");
    ASSERT_GT(bind.width, 0);
    ASSERT_EQ(sheet.width, bind.width) << "a sheet is as large as the window";
    ASSERT_EQ(sheet.height, bind.height);
    EXPECT_EQ(TextPixels(bind), 0) << "no frame rate in the bind pose's still";
    EXPECT_EQ(TextPixels(sheet), 0) << "no frame rate on the sheet";

    // The grid's far edge: the first row from the top with a pixel left of the mask that is not the
    // clear colour.
    int horizon = bind.height;
    for (int x = 0; x < bind.width / 8; ++x)
        for (int y = 0; y < horizon; ++y)
            if (Difference(bind.At(x, y), kClear) > kDiff)
                horizon = y;
    ASSERT_GT(horizon, bind.height / 8) << "sky above the grid";

    // Above the grid only the character differs from the clear colour.
    int inside = 0, outside = 0;
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < bind.width; ++x)
            if (Difference(bind.At(x, y), kClear) > kDiff)
                (InMask(bind, x) ? inside : outside) += 1;
    EXPECT_GT(inside, 2000) << "the character's upper body";
    EXPECT_LT(outside, inside / 100 + 1) << "nothing beside it";

    // Every tile holds the character; from a quarter of the walk to three quarters it moves.
    for (int row = 0; row < contact_sheet::kViews; ++row)
    {
        int pixels[contact_sheet::kTimes] = {};
        for (int column = 0; column < contact_sheet::kTimes; ++column)
        {
            const AREA a = TileArea(sheet, column, row);
            for (int y = a.y; y < a.y + a.height; ++y)
                for (int x = a.x; x < a.x + a.width; ++x)
                    pixels[column] += Character(sheet.At(x, y));
            EXPECT_GT(pixels[column], 1000) << "view " << row << ", time " << column;
        }
        const AREA first = TileArea(sheet, 0, row), last = TileArea(sheet, contact_sheet::kTimes - 1, row);
        int moved = 0;
        for (int y = 0; y < first.height; ++y)
            for (int x = 0; x < first.width; ++x)
                moved += Character(sheet.At(first.x + x, first.y + y)) !=
                         Character(sheet.At(last.x + x, last.y + y));
        EXPECT_GT(moved, pixels[0] / 5) << "view " << row << ": the pose changed";
    }
}
