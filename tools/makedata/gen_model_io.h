// Turns the generator's in-memory models and morph targets into the writers' records and files.
// Used by the demo-data generators.
#pragma once

#include "tools/makedata/gen_model.h"
#include "tools/writers/model_writer.h"

#include <string>
#include <vector>

// The model record of a generated model: static meshes without bones, skinned meshes with them.
MODEL_RECORD ToModelRecord(const GEN_MODEL& model);

// Validates and writes the model; false, with a line on stderr, on failure.
bool SaveGenModel(const std::string& path, const GEN_MODEL& model);

// Writes a morph-target file from target-major data (four floats per vertex per target).
bool SaveGenMorphTargets(const std::string& path, int vertexCount, int targetCount,
                         const std::vector<float>& data);

// "dir/name".
std::string JoinPath(const std::string& dir, const std::string& name);
