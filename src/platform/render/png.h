#pragma once
// PNG files for screenshots.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Writes `rgba` (w * h * 4 bytes, rows top to bottom) as a PNG file through our atomic file
// replace. False (and logged with the path and reason) when the sizes do not match or the
// file cannot be written.
bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

// Encodes to PNG bytes in memory; empty on failure.
std::vector<uint8_t> encodePng(int w, int h, const std::vector<uint8_t>& rgba);

} // namespace engine
