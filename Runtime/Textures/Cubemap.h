#pragma once

#include <vector>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

// Six square faces of one size, each with the same mip chain, uploaded as one cube texture.
class Cubemap : public Texture2D
{
    ZANTH_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Cubemap(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Cubemap() override = default;

    int GetDimension() const override { return kTexDimCUBE; }
    void Upload(bool dontUseSubImage) override;
    bool InitTexture(int width, int height, TextureFormat format, uint32_t flags = kMipMapFlag, int imageCount = 6,
                     intptr_t nativeTexture = 0) override;
    void RebuildMipMap() override;

    std::vector<PPtr<Texture2D>> m_SourceTextures;
};
