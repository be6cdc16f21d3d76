// JPEG files written with libjpeg for the tests: pictures of given pixels, and grey-scale progressive
// files with a chosen number of scans (the JPEG reader's scan limit, pictures that take long to
// decode for an interrupted start-up).
#pragma once

#include <string>
#include <vector>

// Encodes rows (top row first) at quality 100; components 1 (grey), 3 (RGB) or 4 (CMYK); baseline,
// or progressive with every component at full resolution.
std::string EncodeJPEG(int width, int height, int components, const std::vector<unsigned char>& pixels,
                       bool progressive = false);

// A width x height picture of noise in `scans` scans (1 to 694): the DC scan, then per AC
// coefficient one first scan at 10 bits of approximation and its ten refinements, cut after
// `scans` in all.
std::string ManyScanJPEG(int width, int height, int scans);

// Start-of-scan markers in a JPEG file.
int CountJpegScans(const std::string& jpeg);
