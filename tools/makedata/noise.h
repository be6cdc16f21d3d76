// Tileable value noise for the procedural textures: a lattice of hashed values with a period, so
// a texture painted from it repeats without a seam. Pure functions of their arguments.
#pragma once

#include <cstdint>

// Hash of two lattice coordinates and a seed to [0, 1).
float LatticeValue(int x, int y, uint32_t seed);
// Smoothly interpolated lattice noise in [0, 1) at (x, y) in lattice units; the lattice repeats every
// period cells in both directions.
float ValueNoise(float x, float y, int period, uint32_t seed);
// Sum of octaves (each twice the frequency, half the amplitude) normalised to [0, 1); u, v in [0, 1)
// over one tile, basePeriod cells at the first octave.
float TileNoise(float u, float v, int basePeriod, int octaves, uint32_t seed);
// Cellular noise over one jittered point per cell, the lattice repeating every period cells.
struct CELL_SAMPLE
{
    float nearest = 0.0f; // distance to the nearest point, in cell units
    float second = 0.0f;  // distance to the second nearest; second - nearest is small near borders
    float value = 0.0f;   // hash of the nearest point's cell, in [0, 1)
};
CELL_SAMPLE CellNoise(float x, float y, int period, uint32_t seed);
