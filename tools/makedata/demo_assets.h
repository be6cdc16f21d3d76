// The demo's data files, one generator call each. Every call writes into runDir (its "textury"
// folder must exist) and returns false, after a line on stderr, when a file cannot be written.
// The same bytes come out on every run. Called by makedata's main.
#pragma once

#include <string>

// scena.xq2 and the environment's textures (BMP, JPEG and TGA).
bool GenerateSceneData(const std::string& runDir);
// mocap2.xq2, its texture, and the clips walk.xqa, run.xqa, idle1.xqa, hello.xqa.
bool GenerateCharacterData(const std::string& runDir);
// morph1.xq2, its texture and targets.xq2morph.
bool GenerateMorphData(const std::string& runDir);
// T34_ao.xq2 and its baked occlusion texture.
bool GenerateTankData(const std::string& runDir);
