// TARGET_SKELETON: the skeleton of a model file the system reads, as the retargeting needs it: names,
// parents and bind pose in double precision. Read through the system's own model reader.
#pragma once

#include "tools/import/xform.h"

#include <string>
#include <vector>

struct TARGET_BONE
{
    std::string name;
    int parent = -1;    // index of an earlier bone, -1 for a root
    DQUAT bind_local;   // bind rotation relative to the parent (model space for a root)
    DVEC bind_position; // bind translation in the parent's frame, model units
};

struct TARGET_SKELETON
{
    std::vector<TARGET_BONE> bones; // parents first, in the file's order
};

// Reads the skeleton of the model at path. False with error set to one line when the reader refuses
// the file (its reason given) or the model has no bones. Writes no file (the reader's log lines are
// held back and the log's opening banner goes to a folder that is removed).
bool ReadTargetSkeleton(const std::string& path, TARGET_SKELETON& out, std::string& error);
