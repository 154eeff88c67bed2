/*
 * Stores shader property values by integer id and keeps the vectors derived from textures in step
 * with them. A texture entry points at its "_ST" and "_TexelSize" vectors, which are either nodes
 * of the sheet's own vector map or built-in values. Texture setters change the TexEnv first and
 * then write the result through those links, so a plain vector lookup sees it. Arrays share one
 * float buffer and are found by offset. The getters here look only at this sheet and fall back to
 * zero values or null.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include <cstring>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

namespace Prismol
{
namespace
{
const Vector4f kZeroVector(0, 0, 0, 0);
const float kZeroFloat = 0.0f;
const uint32_t kZeroBuffer = 0;

// The id of a name with a suffix ("_ST", "_TexelSize") and whether it is a built-in vector.
int SuffixedVectorID(int id, const char* suffix, int* builtinIndex)
{
    // An id named "_MainTex" with the suffix "_ST" gives the id of "_MainTex_ST".
    EngineString name = FastPropertyName::GetName(id);
    name += suffix;
    // For a built-in name, -1 tells the caller to use builtinIndex instead of a vector in the
    // sheet.
    if (IsBuiltinVectorParam(name.c_str(), builtinIndex))
        return -1;
    return FastPropertyName().Init(name.c_str());
}
}

PropertySheet::PropertySheet() : m_FloatBuffer(kMemDynamicArray) {}

// The maps are copied before the body runs, so linking a texture entry finds the vectors already
// copied instead of creating defaults. The owner is left at null.
PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(), m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Arrays(other.m_Arrays),
      m_FloatBuffer(other.m_FloatBuffer), m_ColorSet(other.m_ColorSet), m_Buffers(other.m_Buffers)
{
    for (const TexEnvs::value_type& source : other.m_TexEnvs)
    {
        TexEnv* copy = new TexEnv(*source.second.texEnv);
        copy->m_OwnerSheet = this;
        TexEnvEntry& entry = m_TexEnvs[source.first];
        entry.texEnv = copy;
        BindTexEnvVectors(source.first, entry);
        // Equal pointers mean that both sheets link to the same built-in vector, so there is
        // nothing to copy. Otherwise the four floats (16 bytes) are carried over.
        if (source.second.scaleOffset && entry.scaleOffset && entry.scaleOffset != source.second.scaleOffset)
            std::memcpy(entry.scaleOffset, source.second.scaleOffset, 16);
        if (source.second.texelSize && entry.texelSize && entry.texelSize != source.second.texelSize)
            std::memcpy(entry.texelSize, source.second.texelSize, 16);
        // The duplicated TexEnv still points at the source sheet's vector. It is moved to this
        // sheet's own one, or it would dangle once the source is destroyed.
        if (copy->m_ScaleOffsetVector == source.second.scaleOffset && source.second.scaleOffset)
            copy->m_ScaleOffsetVector = entry.scaleOffset;
    }
}

// Each TexEnv is detached from its texture before it is deleted, while it is still a valid object.
PropertySheet::~PropertySheet()
{
    for (TexEnvs::value_type& entry : m_TexEnvs)
    {
        entry.second.texEnv->RemoveFromTexture();
        delete entry.second.texEnv;
    }
}

void PropertySheet::SetFloat(int id, float value)
{
    m_Floats[id] = value;
}

void PropertySheet::SetVector(int id, const Vector4f& value)
{
    m_Vectors[id] = value;
}

// Setting component 2 of a new id to 5 gives (0, 0, 5, 0).
void PropertySheet::SetVectorComponent(int id, int component, float value)
{
    Vectors::iterator it = m_Vectors.find(id);
    if (it == m_Vectors.end())
        it = m_Vectors.emplace(id, kZeroVector).first;
    it->second[component] = value;
}

// An array that fits its current count is overwritten in place; a longer one gets a new range at
// the buffer's end and its old range is no longer referenced. The count shrinks with a shorter
// write: 16 floats, then 4, then 16 again takes a second range of 16.
void PropertySheet::SetArray(int id, int count, const float* values)
{
    Arrays::iterator it = m_Arrays.find(id);
    if (it == m_Arrays.end() || it->second.count < count)
    {
        // An offset is stored rather than a pointer because growing the buffer may move its
        // floats.
        int32_t offset = int32_t(m_FloatBuffer.size());
        m_FloatBuffer.resize_uninitialized(m_FloatBuffer.size() + size_t(count));
        if (it == m_Arrays.end())
            it = m_Arrays.emplace(id, ArrayEntry{offset, count}).first;
        it->second.offset = offset;
    }
    it->second.count = count;
    if (count > 0)
        std::memcpy(m_FloatBuffer.data() + it->second.offset, values, sizeof(float) * size_t(count));
}

// Links that are already set are kept. Pointers into m_Vectors stay valid as other ids are added,
// since map nodes do not move. emplace keeps a vector that was set earlier; only a new one gets
// the default, which for "_ST" is scale 1 and offset 0.
void PropertySheet::BindTexEnvVectors(int id, TexEnvEntry& entry)
{
    if (entry.scaleOffset == nullptr)
    {
        int builtin = 0;
        int stID = SuffixedVectorID(id, "_ST", &builtin);
        if (stID == -1)
            entry.scaleOffset = &GetBuiltinParamValues().GetVector(builtin).x;
        else
            entry.scaleOffset = &m_Vectors.emplace(stID, Vector4f(1, 1, 0, 0)).first->second.x;
    }
    if (entry.texelSize == nullptr)
    {
        int builtin = 0;
        int sizeID = SuffixedVectorID(id, "_TexelSize", &builtin);
        if (sizeID == -1)
            entry.texelSize = &GetBuiltinParamValues().GetVector(builtin).x;
        else
            entry.texelSize = &m_Vectors.emplace(sizeID, Vector4f(1, 1, 1, 1)).first->second.x;
    }
}

PropertySheet::TexEnvEntry& PropertySheet::GetOrCreateTexEnv(int id)
{
    TexEnvs::iterator it = m_TexEnvs.find(id);
    if (it != m_TexEnvs.end())
        return it->second;
    TexEnvEntry entry;
    entry.texEnv = new TexEnv();
    entry.texEnv->m_OwnerSheet = this;
    // Linking before the insert is fine: the links point into m_Vectors or the built-in values,
    // not into the entry, so the copy in the map keeps them.
    BindTexEnvVectors(id, entry);
    return m_TexEnvs.emplace(id, entry).first->second;
}

// texEnv must not be null. A different TexEnv already held under the id is deleted, so pointers to
// it end here; passing the same one again keeps it. Existing vector links stay as they are.
PropertySheet::TexEnvEntry& PropertySheet::SetTexEnvEntry(int id, TexEnv* texEnv)
{
    TexEnvEntry& entry = m_TexEnvs[id];
    if (entry.texEnv && entry.texEnv != texEnv)
        delete entry.texEnv;
    entry.texEnv = texEnv;
    texEnv->m_OwnerSheet = this;
    BindTexEnvVectors(id, entry);
    return entry;
}

// The shader sees the product of both scales: a UV scale of 0.5 with a scale of 2 gives 1. The
// offset is copied unscaled.
void PropertySheet::UpdateScaleOffset(TexEnvEntry& entry)
{
    const TexEnv& t = *entry.texEnv;
    if (entry.scaleOffset)
    {
        entry.scaleOffset[0] = t.m_UVScale[0] * t.m_Scale[0];
        entry.scaleOffset[1] = t.m_UVScale[1] * t.m_Scale[1];
        entry.scaleOffset[2] = t.m_Offset[0];
        entry.scaleOffset[3] = t.m_Offset[1];
    }
}

// "_TexelSize" receives the two texel sizes, then width and height; without a texture all four are
// 1. The "_ST" vector is rewritten last, from the TexEnv's state after the change.
TexEnv* PropertySheet::SetTexture(int id, ShaderTexture* texture)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    BindTexEnvVectors(id, entry);
    if (texture)
    {
        entry.texEnv->SetTexture(texture->GetShaderTextureID(), texture->GetShaderTextureDimension(), texture,
                                 entry.scaleOffset, FastPropertyName::GetName(id));
        const float texel[4] = {texture->GetShaderTexelSizeX(), texture->GetShaderTexelSizeY(),
                                float(texture->GetShaderTextureWidth()), float(texture->GetShaderTextureHeight())};
        std::memcpy(entry.texelSize, texel, sizeof(texel));
    }
    else
    {
        entry.texEnv->SetTexture(0, 0, nullptr, entry.scaleOffset);
        const float one[4] = {1, 1, 1, 1};
        std::memcpy(entry.texelSize, one, sizeof(one));
    }
    UpdateScaleOffset(entry);
    return entry.texEnv;
}

TexEnv* PropertySheet::SetTextureWithSize(int id, int textureID, int width, int height, float texelX, float texelY,
                                          float uvScaleX, float uvScaleY)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    if (textureID != 0)
    {
        // No ShaderTexture object exists for a bare device id, so null is passed and the size and
        // UV scale come from the arguments.
        entry.texEnv->SetTexture(textureID, kTexEnvDim2D, nullptr, entry.scaleOffset);
        entry.texEnv->SetUVScale(uvScaleX, uvScaleY);
        const float texel[4] = {texelX, texelY, float(width), float(height)};
        std::memcpy(entry.texelSize, texel, sizeof(texel));
    }
    else
    {
        entry.texEnv->SetTexture(0, kTexEnvDimNone, nullptr, entry.scaleOffset);
        const float one[4] = {1, 1, 1, 1};
        std::memcpy(entry.texelSize, one, sizeof(one));
    }
    UpdateScaleOffset(entry);
    return entry.texEnv;
}

TexEnv* PropertySheet::SetTextureWithScaleOffset(int id, ShaderTexture* texture, float scaleX, float scaleY,
                                                 float offsetX, float offsetY)
{
    TexEnv* texEnv = SetTexture(id, texture);
    texEnv->SetOffset(offsetX, offsetY);
    texEnv->SetScale(scaleX, scaleY);
    // SetTexture already wrote "_ST", but from the earlier scale and offset, so it is written
    // again. The find cannot miss, as SetTexture has created the entry.
    UpdateScaleOffset(m_TexEnvs.find(id)->second);
    return texEnv;
}

// Only the first two floats of "_ST" change, so the offset is kept. An id without a texture gets
// an entry here, and the scale is there when a texture is bound later.
void PropertySheet::SetTextureScale(int id, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    entry.texEnv->SetScale(x, y);
    if (entry.scaleOffset)
    {
        entry.scaleOffset[0] = x * entry.texEnv->m_UVScale[0];
        entry.scaleOffset[1] = y * entry.texEnv->m_UVScale[1];
    }
}

void PropertySheet::SetTextureOffset(int id, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    entry.texEnv->SetOffset(x, y);
    if (entry.scaleOffset)
    {
        entry.scaleOffset[2] = x;
        entry.scaleOffset[3] = y;
    }
}

void PropertySheet::SetTextureScaleOffsetComponent(int id, int index, float value)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(id);
    entry.texEnv->SetScaleOffsetComponent(index, value);
    if (entry.scaleOffset)
    {
        float v = value;
        // Indices 0 and 1 are the scale and take the UV scale; 2 and 3 are the offset and are
        // stored as given. With a UV scale of 0.5, value 4 at index 0 is stored as 2, at index 2
        // as 4.
        if (index < 2)
            v *= entry.texEnv->m_UVScale[index];
        entry.scaleOffset[index] = v;
    }
}

float PropertySheet::GetFloat(int id) const
{
    Floats::const_iterator it = m_Floats.find(id);
    return it != m_Floats.end() ? it->second : kZeroFloat;
}

// The reference is to the map's node or to a constant that outlives every sheet, so a missing id
// needs no temporary.
const Vector4f& PropertySheet::GetVector(int id) const
{
    Vectors::const_iterator it = m_Vectors.find(id);
    return it != m_Vectors.end() ? it->second : kZeroVector;
}

uint32_t PropertySheet::GetBuffer(int id) const
{
    Buffers::const_iterator it = m_Buffers.find(id);
    return it != m_Buffers.end() ? it->second : kZeroBuffer;
}

// On a miss outCount is left untouched, so test the pointer first. The pointer lasts only until a
// later SetArray grows the buffer.
const float* PropertySheet::GetArray(int id, int* outCount) const
{
    Arrays::const_iterator it = m_Arrays.find(id);
    if (it == m_Arrays.end())
        return nullptr;
    if (outCount)
        *outCount = it->second.count;
    return m_FloatBuffer.data() + it->second.offset;
}

TexEnv* PropertySheet::GetTexEnv(int id) const
{
    TexEnvs::const_iterator it = m_TexEnvs.find(id);
    return it != m_TexEnvs.end() ? it->second.texEnv : nullptr;
}

const PropertySheet::TexEnvEntry* PropertySheet::GetTexEnvEntry(int id) const
{
    TexEnvs::const_iterator it = m_TexEnvs.find(id);
    return it != m_TexEnvs.end() ? &it->second : nullptr;
}

bool PropertySheet::HasProperty(int id) const
{
    return m_Floats.count(id) || m_Vectors.count(id) || m_Arrays.count(id) || m_TexEnvs.count(id) ||
           m_Buffers.count(id);
}

// Uses fixed sizes per element and leaves out map node overhead. One 16-float matrix adds 12 + 4 *
// 16 = 76 bytes; ranges that SetArray has left behind still count through the buffer's size.
int PropertySheet::GetMemoryUsage() const
{
    return int(sizeof(PropertySheet) + 8 * m_Floats.size() + 8 * m_ColorSet.size() + 8 * m_Buffers.size() +
               20 * m_Vectors.size() + 12 * m_Arrays.size() + 16 * m_TexEnvs.size() + 4 * m_FloatBuffer.size());
}
} // namespace Prismol
