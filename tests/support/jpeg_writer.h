// Grey-scale progressive JPEG files with a chosen number of scans, written with libjpeg: for the
// JPEG reader's scan limit and for pictures that take long to decode (start-up interrupted).
#pragma once

#include <string>

// A width x height picture of noise in `scans` scans (1 to 694): the DC scan, then per AC
// coefficient one first scan at 10 bits of approximation and its ten refinements, cut after
// `scans` in all.
std::string ManyScanJPEG(int width, int height, int scans);

// Start-of-scan markers in a JPEG file.
int CountJpegScans(const std::string& jpeg);
