// The viewer as a script runs it: an imported character shown by `animview --stills` on a private
// X server, its stills read back: the character lies inside the middle of the frame, and the clip's
// still differs from the bind pose's there (it moves), while nothing outside that mask changes.
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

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
const int kTextRows = 40;             // the text lines at the bottom of the frame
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
} // namespace

TEST(Viewer, StillsShowTheImportedCharacterMovingInsideTheMask)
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
    const IMAGE clip = Load(dir.Path() + "/model/screenshots/01_CesiumMan_clip0.png");
    ASSERT_GT(bind.width, 0);
    ASSERT_EQ(bind.width, clip.width);
    ASSERT_EQ(bind.height, clip.height);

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

    // Between the bind pose and two seconds of the walk the character moves, and only it.
    int moved = 0, movedOutside = 0;
    for (int y = 0; y < bind.height - kTextRows; ++y)
        for (int x = 0; x < bind.width; ++x)
        {
            const unsigned char* a = bind.At(x, y);
            const int b[3] = {clip.At(x, y)[0], clip.At(x, y)[1], clip.At(x, y)[2]};
            if (Difference(a, b) > kDiff)
                (InMask(bind, x) ? moved : movedOutside) += 1;
        }
    EXPECT_GT(moved, 1000) << "the pose changed";
    EXPECT_LT(movedOutside, moved / 50 + 1) << "the change lies inside the mask";
}
