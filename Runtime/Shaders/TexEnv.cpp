/*
 * Keeps what one texture property contributes to a draw and packs it into a TexEnvData record.
 * SetTexture resolves the id to draw with, copies the texture's UV scale and mip bias and
 * registers the entry with the texture, which later pushes changes through SetUVScale and
 * SetMipBias. The scale and offset setters edit single elements of the matrix and track whether it
 * is still the identity. PrepareData brings these together and falls back to a default texture per
 * dimension, held in a table shared by all entries. Registration is tied to the entry's address,
 * so an entry must unregister before it goes away.
 */
#include "Runtime/Shaders/TexEnv.h"

#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"

namespace
{
// Indexed by the kTexEnvDim values; 0 means that no default has been set for that dimension.
int gDefaultTextureIDs[kTexEnvDimCount] = {0, 0, 0, 0, 0, 0};
bool gTexture3DSupported = true;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool IsBuiltinID(int id)
{
    // -1 means no property and has to be excluded first: as an unsigned number it is 0xFFFFFFFF
    // and would pass the comparison.
    return id != -1 && uint32_t(id) >= uint32_t(kShaderPropBuiltinVector);
}
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kTexEnvDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexEnvDimCount ? kNames[dimension] : "unknown";
}

TexEnv::TexEnv()
{
    // m_Matrix is the one field without an initializer in the class, so it is filled here; the
    // other constructors either delegate to this one or copy the matrix.
    std::memcpy(m_Matrix, kIdentity, sizeof(m_Matrix));
}

TexEnv::TexEnv(const ParserTextureDefault& textureDefault) : TexEnv()
{
    if (!textureDefault.matrixName.empty())
        m_MatrixProperty = FastPropertyName().Init(textureDefault.matrixName.c_str());
    // With a matrix property the real matrix is only known at draw time, so the entry can't
    // promise an identity.
    m_IdentityMatrix = textureDefault.matrixName.empty();
    m_DefaultTextureProperty = FastPropertyName().Init(textureDefault.defaultName.c_str());
    m_TexGenMode = textureDefault.texGenMode;
    m_Dimension = textureDefault.dimension;
    // The declared dimension stays as the property's expectation, while m_Dimension follows
    // whatever SetTexture binds.
    m_DeclaredDimension = textureDefault.dimension;
}

TexEnv::TexEnv(const TexEnv& other)
    : m_Dimension(other.m_Dimension), m_DeclaredDimension(other.m_DeclaredDimension), m_TextureID(other.m_TextureID),
      m_EffectiveTextureID(other.m_EffectiveTextureID), m_MipBias(other.m_MipBias),
      m_MatrixProperty(other.m_MatrixProperty), m_IdentityMatrix(other.m_IdentityMatrix),
      m_TexGenMode(other.m_TexGenMode), m_DefaultTextureProperty(other.m_DefaultTextureProperty)
{
    std::memcpy(m_UVScale, other.m_UVScale, sizeof(m_UVScale));
    std::memcpy(m_Matrix, other.m_Matrix, sizeof(m_Matrix));
    std::memcpy(m_Scale, other.m_Scale, sizeof(m_Scale));
    std::memcpy(m_Offset, other.m_Offset, sizeof(m_Offset));
    if (other.m_Texture)
    {
        m_Texture = other.m_Texture;
        // The copy needs an index of its own. With the source's index, destroying one entry would
        // unregister the other.
        m_UserIndex = m_Texture->AddTexEnvUser(this);
    }
}

// m_UserIndex only has meaning while m_Texture is set. Both are reset together, so a second call
// does nothing.
void TexEnv::RemoveFromTexture()
{
    if (m_Texture)
    {
        m_Texture->RemoveTexEnvUser(m_UserIndex);
        m_Texture = nullptr;
        m_UserIndex = -1;
    }
}

void TexEnv::MarkOwnerChanged()
{
    // An entry may have no sheet, and a sheet may have no owner state; in either case there is
    // nothing to mark.
    if (m_OwnerSheet)
        if (PropertySheetOwnerState* owner = m_OwnerSheet->GetOwnerState())
            owner->changed = 1;
}

void TexEnv::SetTexture(int textureID, int dimension, ShaderTexture* texture, float* scaleOffsetVector,
                        const char* propertyName)
{
    m_ScaleOffsetVector = scaleOffsetVector;
    m_TextureID = textureID;
    if (textureID == 0)
    {
        // With nothing assigned, the property's default texture stands in. Its effective id is
        // copied now, from the global sheet or the built-in table, so a later change there is not
        // seen until SetTexture runs again. An id of 0 is left for PrepareData to replace.
        int def = m_DefaultTextureProperty;
        if (def == -1)
            m_EffectiveTextureID = 0;
        else if (!IsBuiltinID(def))
        {
            TexEnv* global = GetGlobalProperties().GetTexEnv(def);
            m_EffectiveTextureID = global ? global->m_EffectiveTextureID : 0;
        }
        else
            m_EffectiveTextureID =
                GetBuiltinParamValues().GetTexEnv(def & kShaderPropBuiltinIndexMask).m_EffectiveTextureID;
    }
    else
        m_EffectiveTextureID = textureID;

    m_Dimension = dimension;
    // Neutral values for a bare id; a texture object overwrites them below.
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    if (texture == nullptr)
        return;

    m_UVScale[0] = texture->GetShaderUVScaleX();
    m_UVScale[1] = texture->GetShaderUVScaleY();
    m_MipBias = texture->GetShaderMipBias();
    // Binding the same texture again keeps the existing registration, so the entry is not listed
    // twice.
    if (texture != m_Texture)
    {
        RemoveFromTexture();
        m_Texture = texture;
        m_UserIndex = texture->AddTexEnvUser(this);
    }

    int textureDimension = texture->GetShaderTextureDimension();
    // A mismatch is only reported: the texture is already bound at this point and stays so. A
    // declared dimension of any accepts every texture.
    if (m_DeclaredDimension != kTexEnvDimAny && textureDimension != m_DeclaredDimension)
    {
        if (propertyName)
            ZANTH_LOG_ERROR("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                            GetTextureDimensionName(textureDimension), GetTextureDimensionName(m_DeclaredDimension),
                            propertyName);
        else
            ZANTH_LOG_ERROR("Error assigning %s texture to %s texture property: Dimensions must match",
                            GetTextureDimensionName(textureDimension), GetTextureDimensionName(m_DeclaredDimension));
    }
}

void TexEnv::SetTextureIdDirect(int textureID, float uvScaleX, float uvScaleY)
{
    m_EffectiveTextureID = textureID;
    m_MipBias = 0.0f;
    // Once unregistered, the previous texture can no longer push its own UV scale over the values
    // given here.
    RemoveFromTexture();
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    m_ScaleOffsetVector = nullptr;
}

void TexEnv::AssignBuiltinTexture(ShaderTexture* texture, float* texelSizeOut, int builtinVectorIndex)
{
    if (texture == nullptr)
    {
        // Unbinding returns early, so texelSizeOut and the built-in vector keep their previous
        // contents.
        SetTexture(0, 0, nullptr, nullptr);
        return;
    }
    SetTexture(texture->GetShaderTextureID(), texture->GetShaderTextureDimension(), texture, nullptr);
    // A 256 by 128 texture gives (1/256, 1/128, 256, 128).
    const float texel[4] = {texture->GetShaderTexelSizeX(), texture->GetShaderTexelSizeY(),
                            float(texture->GetShaderTextureWidth()), float(texture->GetShaderTextureHeight())};
    if (texelSizeOut)
        std::memcpy(texelSizeOut, texel, sizeof(texel));
    if (builtinVectorIndex != -1)
        GetBuiltinParamValues().SetVector(builtinVectorIndex, texel[0], texel[1], texel[2], texel[3]);
}

void TexEnv::SetScale(float x, float y)
{
    // Snapping removes rounding noise, so a scale of 1.0000005 does not cost the entry its
    // identity flag. The flag is not raised again here: going from 2 back to 1 restores the
    // numbers but leaves it false, which is merely conservative.
    if (std::fabs(x - 1.0f) < 1e-6f && std::fabs(y - 1.0f) < 1e-6f)
    {
        m_Scale[0] = m_Scale[1] = 1.0f;
        m_Matrix[0] = m_Matrix[5] = 1.0f;
        return;
    }
    m_Scale[0] = x;
    m_Scale[1] = y;
    m_Matrix[0] = x;
    m_Matrix[5] = y;
    m_IdentityMatrix = false;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < 1e-6f && std::fabs(y) < 1e-6f)
    {
        m_Offset[0] = m_Offset[1] = 0.0f;
        m_Matrix[12] = m_Matrix[13] = 0.0f;
        return;
    }
    m_Offset[0] = x;
    m_Offset[1] = y;
    // Elements 12 and 13 hold the translation, as 0 and 5 hold the scale.
    m_Matrix[12] = x;
    m_Matrix[13] = y;
    m_IdentityMatrix = false;
}

void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    // There is no snapping here, so the flag is dropped even when the value is an identity one.
    // The index must be 0 to 3, as it is not checked; 3 reaches m_Offset[1].
    m_IdentityMatrix = false;
    if (index < 2)
        m_Scale[index] = value;
    else
        m_Offset[index - 2] = value;
    m_Matrix[0] = m_Scale[0];
    m_Matrix[5] = m_Scale[1];
    m_Matrix[12] = m_Offset[0];
    m_Matrix[13] = m_Offset[1];
}

void TexEnv::SetMatrix(const float matrix[16])
{
    // PrepareData prefers a matrix property over m_Matrix, so the link has to go for the given
    // matrix to take effect.
    m_MatrixProperty = -1;
    std::memcpy(m_Matrix, matrix, sizeof(m_Matrix));
    m_IdentityMatrix = false;
}

void TexEnv::SetTexGen(int mode)
{
    m_TexGenMode = mode;
}

void TexEnv::SetMipBias(float bias)
{
    m_MipBias = bias;
    MarkOwnerChanged();
}

void TexEnv::SetUVScale(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    // The linked vector carries the texture's UV scale already multiplied in: a scale of 2 with a
    // UV scale of 0.5 stores 1.
    if (m_ScaleOffsetVector)
    {
        m_ScaleOffsetVector[0] = x * m_Scale[0];
        m_ScaleOffsetVector[1] = y * m_Scale[1];
        m_ScaleOffsetVector[2] = m_Offset[0];
        m_ScaleOffsetVector[3] = m_Offset[1];
    }
    MarkOwnerChanged();
}

void TexEnv::PrepareData(int propertyID, int matrixOverride, const Prismol::PropertySheet* sheet, TexEnvData& out)
{
    // Clears the padding too, so equal bindings give equal bytes.
    std::memset(&out, 0, sizeof(out));
    if (m_EffectiveTextureID == 0)
    {
        m_EffectiveTextureID = GetDefaultTextureID(m_DeclaredDimension);
        // The record needs a concrete dimension, and none or any would not name one.
        if (m_Dimension == kTexEnvDimNone || m_Dimension == kTexEnvDimAny)
            m_Dimension = kTexEnvDim2D;
    }
    out.textureID = m_EffectiveTextureID;
    out.propertyID = propertyID;
    out.mipBias = m_MipBias;
    // A 2D texture with texgen mode 3 gives 2 | 3 << 4 = 0x32; an identity matrix later makes it
    // 0x132.
    out.flags = uint16_t((m_Dimension & 0xF) | ((m_TexGenMode & 0xF) << kTexEnvFlagTexGenShift));

    bool identity;
    if (matrixOverride == -1)
    {
        if (m_MatrixProperty != -1)
        {
            int count = 0;
            std::memcpy(out.matrix, Prismol::PropertySheet::FindMatrix(sheet, m_MatrixProperty, 16, &count, nullptr),
                        sizeof(out.matrix));
            identity = false;
        }
        else
        {
            std::memcpy(out.matrix, m_Matrix, sizeof(out.matrix));
            identity = m_IdentityMatrix;
        }
    }
    else
    {
        int count = 0;
        std::memcpy(out.matrix, Prismol::PropertySheet::FindMatrix(sheet, matrixOverride, 16, &count, nullptr),
                    sizeof(out.matrix));
        // A matrix fetched from the sheet is not compared with the identity, so it counts as a
        // general one.
        identity = false;
    }
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f)
    {
        // Scales the matrix's x and y results by multiplying elements 0, 4, 8, 12 and 1, 5, 9, 13.
        // The translation is scaled with them.
        for (int i = 0; i < 16; i += 4)
        {
            out.matrix[i] *= m_UVScale[0];
            out.matrix[i + 1] *= m_UVScale[1];
        }
        identity = false;
    }
    if (identity)
        out.flags |= kTexEnvFlagIdentityMatrix;
}

void TexEnv::SetDefaultTextureID(int dimension, int textureID)
{
    // Dimensions outside the table are ignored here and read as 0 in GetDefaultTextureID.
    if (dimension >= 0 && dimension < kTexEnvDimCount)
        gDefaultTextureIDs[dimension] = textureID;
}

int TexEnv::GetDefaultTextureID(int dimension)
{
    return dimension >= 0 && dimension < kTexEnvDimCount ? gDefaultTextureIDs[dimension] : 0;
}

bool IsTextureDimensionSupported(int, int dimension)
{
    return !(dimension == kTexEnvDim3D && !gTexture3DSupported);
}

void SetTexture3DSupported(bool supported)
{
    gTexture3DSupported = supported;
}
