// Umbrella header for the math types: vec, vec4, mat4 and the scalar helpers.
#pragma once

#include "math/mat4.h"
#include "math/scalar.h"
#include "math/vec.h"
#include "math/vec4.h"
