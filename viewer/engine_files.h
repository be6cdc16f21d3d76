// The engine's files the viewer needs in the model's folder (its shaders, the font and the fallback
// texture), brought over from the run folder beside the program.
#pragma once

#include <string>

// Copies the shaders folder and textury/checker.bmp and textury/font.tga from run into folder,
// leaving every file that is already there with the same bytes untouched, so a read-only folder
// that holds them opens. False with error set to one line naming the file that is missing in the
// run folder, or the folder that could not be written and why.
bool BringEngineFiles(const std::string& run, const std::string& folder, std::string& error);
