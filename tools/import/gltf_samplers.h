// The interpolation of a glTF's animation samplers, which Assimp 5.2 does not hand over (it reads
// every sampler as linear keys, a cubic spline's values without its tangents): the held and
// cubic-spline curves of the nodes' rotations and translations, read from the file itself. Linear
// samplers are left to Assimp's keys; scale and morph-weight samplers are not read. Used by ReadSource.
#pragma once

#include "tools/import/gltf_container.h"
#include "tools/import/source_curve.h"

#include <string>
#include <vector>

// One entry per animation of the document, in its order (Assimp's order of animations). A node is
// named as Assimp names it: its name, or "nodes[i]" when it has none; nodes that share a name keep
// Assimp's keys, as their curves could not be told apart. False with error set to one phrase (no
// file name) when the animations are malformed: a channel or sampler that names what does not
// exist, an interpolation of another name, counts of times and values that do not match, times that
// do not ascend, an accessor that cannot be read (see GLTF_ACCESSORS::Read) or a rotation of no length.
bool ReadGltfCurves(const GLTF_CONTAINER& container, const std::string& folder,
                    std::vector<ANIMATION_CURVES>& out, std::string& error);
