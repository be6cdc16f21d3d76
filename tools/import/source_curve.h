// SOURCE_CURVE: a node's rotation or translation as a glTF sampler that is not linear defines it
// (held from key to key, or a cubic Hermite spline through the keys with the file's tangents), keyed
// in Assimp's ticks so that its times are the very times of Assimp's keys of the same node. Read
// from the file by ReadGltfCurves, evaluated by CLIP_SAMPLER in place of Assimp's linear keys.
#pragma once

#include "tools/import/xform.h"

#include <map>
#include <string>
#include <vector>

enum class CURVE_INTERPOLATION
{
    STEP,        // each key's value held until the next key
    CUBIC_SPLINE // Hermite segments through the values with the keys' in- and out-tangents
};

struct SOURCE_CURVE
{
    CURVE_INTERPOLATION interpolation = CURVE_INTERPOLATION::STEP;
    size_t width = 4;                              // values per key: 4 (x, y, z, w) or 3 (x, y, z)
    std::vector<double> ticks;                     // per key, ascending: seconds as Assimp's ticks
    std::vector<double> seconds;                   // per key: the file's time
    std::vector<double> values;                    // width per key
    std::vector<double> in_tangents, out_tangents; // width per key, units per second; cubic only
};

// The curves of one animation by the name Assimp gives the node they drive; a node that no curve
// drives plays Assimp's keys.
struct ANIMATION_CURVES
{
    std::map<std::string, SOURCE_CURVE> rotations;
    std::map<std::string, SOURCE_CURVE> translations;
};

// The curve's value at ticks (the first key's before it, the last key's after it); a rotation is
// normalised. A time within kSameTick of a key counts as that key's time, so a held value changes
// at the key even where seconds turned into ticks and back round a little below it.
constexpr double kSameTick = 1e-6;
DQUAT CurveRotation(const SOURCE_CURVE& curve, double ticks);
DVEC CurveTranslation(const SOURCE_CURVE& curve, double ticks);

// Ticks at which the keys of playback must lie: the curve's key times and, for a held curve, the
// time holdTicks before each next key, where the held value still stands (skipped where the keys
// are closer than twice that), so that interpolating between keys holds the value.
std::vector<double> CurveKeyTicks(const SOURCE_CURVE& curve, double holdTicks);
