// SOURCE_SCENE: an input file read through Assimp (glTF 2.0, FBX, Collada, BVH), with the axis
// conversion that brings it to +Y up, facing +Z. Owns the importer, which owns the scene.
#pragma once

#include "tools/import/source_curve.h"
#include "tools/import/xform.h"

#include <assimp/Importer.hpp>
#include <memory>
#include <string>
#include <vector>

struct SOURCE_SCENE
{
    std::unique_ptr<Assimp::Importer> importer; // owned: holds the scene
    const aiScene* scene = nullptr;             // not owned: the importer's
    std::string path;                           // as given on the command line
    std::string folder;                         // the input's folder, for external textures
    bool bvh = false;                           // motion capture: no mesh of its own
    DMAT axes;                                  // source axes to +Y up, facing +Z
    // glTF only: per animation of the scene, the held and cubic-spline curves Assimp's keys lack.
    std::vector<ANIMATION_CURVES> curves;
};

// Reads path; false with error set to one line (a folder, a missing file, a truncated or damaged
// glTF, a file Assimp refuses, a file with no mesh and no animation, a glTF whose animation
// samplers are malformed).
bool ReadSource(const std::string& path, SOURCE_SCENE& out, std::string& error);

// The node a bone or an animation channel of this name stands for. Names need not be unique (a
// glTF may name a joint and the mesh node it skins alike): of several nodes with the name, the
// first in the tree's order that holds no mesh, else the first. Null when no node has the name.
const aiNode* FindJointNode(const aiScene& scene, const char* name);
