#pragma once

#include <cstdint>

namespace Prismol { class PropertySheet; }
struct ParserTextureDefault;
class TexEnv;

// Texture dimensions as texture entries keep them (the device's TextureDimension values).
enum
{
    kTexEnvDimNone = 0,
    kTexEnvDim1D = 1,
    kTexEnvDim2D = 2,
    kTexEnvDim3D = 3,
    kTexEnvDimCube = 4,
    kTexEnvDimAny = 5,
    kTexEnvDimCount = 6,
};

// The name of a dimension in messages: "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" otherwise.
const char* GetTextureDimensionName(int dimension);

// What a texture entry needs of a texture. The texture base derives from it, keeps the list of entries
// that use it and pushes its UV-scale and mip-bias changes to them (TexEnv::SetUVScale, SetMipBias).
class ShaderTexture
{
public:
    // The device texture id.
    virtual int GetShaderTextureID() const = 0;
    // The texture's dimension (2 for a 2D texture, 4 for a cubemap).
    virtual int GetShaderTextureDimension() const = 0;
    // Texel width and height (1 / pixel size).
    virtual float GetShaderTexelSizeX() const = 0;
    virtual float GetShaderTexelSizeY() const = 0;
    // Width and height in pixels.
    virtual int GetShaderTextureWidth() const = 0;
    virtual int GetShaderTextureHeight() const = 0;
    // The UV scale and the mip bias the entries copy.
    virtual float GetShaderUVScaleX() const = 0;
    virtual float GetShaderUVScaleY() const = 0;
    virtual float GetShaderMipBias() const = 0;
    // Adds an entry to the user list and returns its index there; removes the entry of an index.
    virtual int AddTexEnvUser(TexEnv* user) = 0;
    virtual void RemoveTexEnvUser(int userIndex) = 0;

protected:
    ~ShaderTexture() = default;
};

// The per-draw record of a texture entry for the device (80 bytes: id, property, bias, flags, matrix).
struct TexEnvData
{
    int32_t textureID;
    int32_t propertyID;
    float mipBias;
    uint16_t flags; // bits 0-3 dimension, 4-7 texgen mode, 8 identity matrix
    uint8_t padding[2];
    float matrix[16];
};
static_assert(sizeof(TexEnvData) == 80, "texture binding record is 80 bytes");

enum
{
    kTexEnvFlagDimensionMask = 0x000F,
    kTexEnvFlagTexGenShift = 4,
    kTexEnvFlagTexGenMask = 0x00F0,
    kTexEnvFlagIdentityMatrix = 0x0100,
};

// A sheet's owner state that texture entries mark when a change alters sampling (mip bias, UV scale).
struct PropertySheetOwnerState
{
    uint8_t changed = 0;
};

// The state of one texture property: the bound texture (or its stand-in), dimension, scale and offset
// with the matrix built from them, mip bias, texgen mode, and the links updated when the texture changes.
class TexEnv
{
public:
    // No texture, expected dimension any, identity matrix.
    TexEnv();
    // From a property's texture default: its dimension, texgen, matrix property and default texture name.
    explicit TexEnv(const ParserTextureDefault& textureDefault);
    // Copies the values; no owner sheet, no vector link, registered with the source's texture if any.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    // Unregisters from the texture.
    ~TexEnv() { RemoveFromTexture(); }

    // Unregisters from the texture when registered.
    void RemoveFromTexture();

    // Binds a texture id of a dimension with its texture object (or none) and "_ST" link (or none). With
    // a property name the dimension-mismatch message names the property.
    void SetTexture(int textureID, int dimension, ShaderTexture* texture, float* scaleOffsetVector,
                    const char* propertyName = nullptr);
    // Draws with a device id directly: no texture object, no "_ST" link.
    void SetTextureIdDirect(int textureID, float uvScaleX, float uvScaleY);
    // Built-in textures: binds the texture (or unbinds) and writes its texel size to texelSizeOut and to
    // the device's built-in vector of an index (-1 for none).
    void AssignBuiltinTexture(ShaderTexture* texture, float* texelSizeOut, int builtinVectorIndex);

    // Scale and offset; values within 1e-6 of the identity are snapped and keep the identity flag.
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    // Index 0-3: scale x, scale y, offset x, offset y.
    void SetScaleOffsetComponent(int index, float value);
    // Replaces the matrix (and any matrix property).
    void SetMatrix(const float matrix[16]);
    void SetTexGen(int mode);
    // Called by the texture: store and mark the owner sheet's state changed.
    void SetMipBias(float bias);
    void SetUVScale(float x, float y);

    // Fills the device record for drawing property propertyID; matrixOverride -1 keeps the entry's matrix.
    void PrepareData(int propertyID, int matrixOverride, const Prismol::PropertySheet* sheet, TexEnvData& out);

    // The stand-in id when nothing is assigned: the default texture of each dimension (set by the
    // built-in textures; 0 until then).
    static void SetDefaultTextureID(int dimension, int textureID);
    static int GetDefaultTextureID(int dimension);

    int m_Dimension = 0;
    int m_DeclaredDimension = kTexEnvDimAny;
    int m_TextureID = 0;
    int m_EffectiveTextureID = 0;
    ShaderTexture* m_Texture = nullptr;
    int m_UserIndex = -1;
    Prismol::PropertySheet* m_OwnerSheet = nullptr;
    float* m_ScaleOffsetVector = nullptr;
    float m_UVScale[2] = {1.0f, 1.0f};
    float m_MipBias = 0.0f;
    float m_Matrix[16];
    int m_MatrixProperty = -1;
    float m_Scale[2] = {1.0f, 1.0f};
    float m_Offset[2] = {0.0f, 0.0f};
    bool m_IdentityMatrix = true;
    int m_TexGenMode = 0;
    int m_DefaultTextureProperty = -1;

private:
    void MarkOwnerChanged();
};

// False only for 3D textures on a device without them.
bool IsTextureDimensionSupported(int stage, int dimension);
// The device's capability, set when a device is created.
void SetTexture3DSupported(bool supported);
