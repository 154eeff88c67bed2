/*
 * Runs one PNG or JPEG decode into a new 2 x 2 texture and destroys that texture again, so its
 * state does not pass from one input to the next. A successful decode is followed by a read of the
 * last pixel, at the far corner of the decoded size.
 */
#include "Runtime/Textures/Fuzz/ImageDecodeFuzz.h"

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
template<bool (*Decode)(Texture2D&, const uint8_t*, size_t, bool, uint8_t*&)>
void DecodeOnce(const uint8_t* data, size_t size)
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return;
    texture->InitTexture(2, 2, ARGB32, 0, 1);
    uint8_t* temporary = nullptr;
    if (Decode(*texture, data, size, false, temporary))
        texture->GetPixel(0, texture->GetWidth() - 1, texture->GetHeight() - 1);
    // Freed after success and failure alike; delete[] of the initial null does nothing.
    delete[] temporary;
    Object::DestroyObject(texture);
}
} // namespace

void FuzzPNGDecode(const uint8_t* data, size_t size) { DecodeOnce<&LoadPNGIntoTexture>(data, size); }
void FuzzJPEGDecode(const uint8_t* data, size_t size) { DecodeOnce<&LoadJPEGIntoTexture>(data, size); }
