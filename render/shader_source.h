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
// component. CR LF pairs read as LF. Tokens end only at a space or a line feed. Every spelling of
// one file ("./a", "a", "d/../a", a name with a NUL byte) is that file: naming the file being read
// logs "trying to include itself", naming one further out is a cycle. An include that cannot be
// read logs "include file (%s) not found" (the file is tried once). Each failing directive writes
// its line once, however often the file it stands in is included, so a log never holds more such
// lines than the files hold directives. After the first cycle, too deep or too long inclusion
// later directives are only blanked. Costs time in proportion to its result.
std::optional<std::string> LoadShaderSource(const char* name);
