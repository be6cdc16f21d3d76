// Shader source files: reads "shaders\" + name and resolves its "#include <name>" directives
// (each directive and its name are blanked; every included text goes in front of the whole text,
// later inclusions in front of earlier ones). Used by CShaderProgram::Create. No GL here.
#pragma once

#include <optional>
#include <string>

constexpr size_t kMaxShaderNameLength = 119;      // longer names do not fit "shaders\%s"
constexpr int kMaxIncludeDepth = 16;              // nested inclusions below the first file
constexpr size_t kMaxShaderSourceBytes = 1 << 20; // an inclusion that would pass this is refused

// The preprocessed text, or nothing (with "Shader file %s not found!" in the log) when the file
// cannot be opened, the name is longer than kMaxShaderNameLength, or it is absolute or has a ".."
// component. CR LF pairs read as LF. Tokens end only at a space or a line feed.
std::optional<std::string> LoadShaderSource(const char* name);
