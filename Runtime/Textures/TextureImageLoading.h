#pragma once

#include <cstddef>
#include <cstdint>

class Texture2D;

// PNG and JPEG bytes into a texture, over the codecs of the pixel core.

// Decodes JPEG or PNG bytes into the texture and uploads it. Bytes that neither decoder takes leave the
// 8 x 8 placeholder (a red question mark on white) in the texture and return false.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress = false,
                          bool markNonReadable = false);
// The two decoders. `temporary` receives a buffer allocated for a compressed request (freed by the caller
// with delete[]).
bool LoadJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compressed, uint8_t*& temporary);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compressed, uint8_t*& temporary);
