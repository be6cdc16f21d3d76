// The numbers of a source scene checked before anything is built from it: a damaged file can hold
// values Assimp passes on (NaN, infinities) that would make a model or a clip of nonsense.
#pragma once

#include "tools/import/source_scene.h"

#include <string>

// True when every vertex position, bone weight and animation key (time and value) is a finite
// number; false with error set to one line naming the first that is not.
bool CheckSourceNumbers(const SOURCE_SCENE& source, std::string& error);
