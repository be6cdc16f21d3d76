// The files an earlier import of a model left in the output folder that the new import did not
// write: its clips (NAME_*.xqa), their list (NAME.clips), its morph file (NAME.xq2morph) and its
// textures. Files of other
// models are never among them, even when their names start with this model's name and '_'.
#pragma once

#include <string>
#include <vector>

// Paths (folder joined with the file name) of the stale files of model baseName in folder; written
// holds the paths this import wrote. Called after the new set is in place.
std::vector<std::string> StaleFiles(const std::string& folder, const std::string& baseName,
                                    const std::vector<std::string>& written);
