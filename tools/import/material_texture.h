// The picture a material is drawn with: its base-colour texture decoded with stb_image (embedded in
// the file or beside it), or a small picture of its base colour when it has none or it cannot be read.
#pragma once

#include "tools/import/built_model.h"

// Fills image (all but its name); warning is set when a named texture could not be read.
void MaterialPicture(const SOURCE_SCENE& source, const aiMaterial* material, TEXTURE_IMAGE& image,
                     std::string& warning);
// A picture of one colour (r, g, b in 0..1).
TEXTURE_IMAGE SolidPicture(double r, double g, double b);
