// The environment's textures: ground (grass, meadow, ploughed field), road cobbles, plaza paving,
// house walls, gables and roofs, church stone, bark, foliage, rock and distant hills. The file name
// of each says its format; BMP, JPEG and TGA are all used. Used by the scene generator.
#pragma once

#include "tools/makedata/gen_image.h"

#include <string>

enum SCENE_TEXTURE
{
    kTexGrass,
    kTexMeadow,
    kTexField,
    kTexRoad,
    kTexPaving,
    kTexPlaster,
    kTexPlasterOchre,
    kTexShopfront,
    kTexBrick,
    kTexGable,
    kTexRoofTiles,
    kTexRoofSlate,
    kTexChurch,
    kTexBark,
    kTexSpruce,
    kTexLeaves,
    kTexRock,
    kTexHills,
    kSceneTextureCount
};

// File name in the texture folder (at most 22 characters).
const char* SceneTextureFile(int texture);
// The picture.
GEN_IMAGE PaintSceneTexture(int texture);
