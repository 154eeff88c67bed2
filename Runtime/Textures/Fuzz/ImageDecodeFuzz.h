#pragma once

#include <cstddef>
#include <cstdint>

// One decode of outside bytes into a fresh texture, as the fuzz targets and their seed replay run it.
void FuzzPNGDecode(const uint8_t* data, size_t size);
void FuzzJPEGDecode(const uint8_t* data, size_t size);
