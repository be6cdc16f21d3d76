// What every fuzz harness shares: the libFuzzer entry points, a private scratch folder that becomes
// the working directory (the readers take paths relative to it) and a file writer for the input.
// Used by the harnesses in this folder, under libFuzzer and under the replay driver alike.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Creates a fresh folder (in ANIM_FUZZ_SCRATCH when set, else in /dev/shm when it exists, else in
// TMPDIR or /tmp), changes into it and makes "log.txt" a folder there, so the log, which cannot open
// it, stays silent. The folder and what the harness wrote into it are removed at exit (not when a
// sanitizer report ends the process). Call once, from LLVMFuzzerInitialize.
void EnterScratchFolder();

// Creates or replaces the file at path (relative to the scratch folder) with size bytes of data;
// aborts when it cannot, since every later result would be meaningless.
void WriteInput(const char* path, const uint8_t* data, size_t size);

// Aborts with the message on standard error when condition is false: a broken property of a
// reader counts as a finding like a crash does.
void Require(bool condition, const char* message);
