#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Threads/ThreadSharedObject.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector4.h"

class TexEnv;
class ShaderTexture;
struct PropertySheetOwnerState;

// Which source answered a resolving property lookup.
enum PropertySource
{
    kPropertySourceSheet = 0,   // the sheet passed in
    kPropertySourceGlobal = 1,  // the global sheet
    kPropertySourceBuiltin = 2, // the device's built-in values
    kPropertySourceNoName = 3,  // property id -1
    kPropertySourceDefault = 4, // not found: the fixed default
};

namespace Prismol
{
// The values shader passes read: floats, vectors, float arrays (matrices), textures with their "_ST" and
// "_TexelSize" vectors, buffer handles and the set of colour properties. Shared with the render thread,
// so reference-counted; written on the main thread only.
class PropertySheet : public ThreadSharedObject
{
public:
    // A texture property: its entry (owned by the sheet) and links to its "_ST" and "_TexelSize" values,
    // each either in this sheet or in the device's built-in vectors.
    struct TexEnvEntry
    {
        TexEnv* texEnv = nullptr;
        float* scaleOffset = nullptr;
        float* texelSize = nullptr;
    };
    struct ArrayEntry
    {
        int32_t offset;
        int32_t count;
    };

    template<class V>
    using IdMap = std::map<int, V, std::less<int>, StlAllocator<std::pair<const int, V>, kMemShader>>;
    typedef IdMap<float> Floats;
    typedef IdMap<Vector4f> Vectors;
    typedef IdMap<ArrayEntry> Arrays;
    typedef IdMap<TexEnvEntry> TexEnvs;
    typedef IdMap<uint32_t> Buffers;
    typedef std::set<int, std::less<int>, StlAllocator<int, kMemShader>> ColorSet;

    // An empty sheet, reference count 1, no owner.
    PropertySheet();
    // Copies every value; texture entries are duplicated and linked in the copy; no owner.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;

    void SetFloat(int id, float value);
    void SetVector(int id, const Vector4f& value);
    void SetVectorValues(int id, float x, float y, float z, float w) { SetVector(id, Vector4f(x, y, z, w)); }
    // Overwrites one component (0-3); a new vector starts at zero.
    void SetVectorComponent(int id, int component, float value);
    // Stores count floats in the sheet's float buffer (reusing the place when it is big enough).
    void SetArray(int id, int count, const float* values);
    // Binds a texture (or unbinds with null) and updates its "_ST" and "_TexelSize" vectors.
    TexEnv* SetTexture(int id, ShaderTexture* texture);
    // A texture that exists only as a device id (0 unbinds).
    TexEnv* SetTextureWithSize(int id, int textureID, int width, int height, float texelX, float texelY,
                               float uvScaleX, float uvScaleY);
    TexEnv* SetTextureWithScaleOffset(int id, ShaderTexture* texture, float scaleX, float scaleY, float offsetX,
                                      float offsetY);
    void SetTextureScale(int id, float x, float y);
    void SetTextureOffset(int id, float x, float y);
    void SetTextureScaleOffsetComponent(int id, int index, float value);
    void SetBuffer(int id, uint32_t handle) { m_Buffers[id] = handle; }
    void AddColorProperty(int id) { m_ColorSet.insert(id); }

    // The texture entry of an id, created (expected dimension any, links bound) on first use.
    TexEnvEntry& GetOrCreateTexEnv(int id);
    // Makes texEnv (owned by the sheet from now on) the entry of an id and links its vectors.
    TexEnvEntry& SetTexEnvEntry(int id, TexEnv* texEnv);
    // Fills the entry's missing "_ST" and "_TexelSize" links.
    void BindTexEnvVectors(int id, TexEnvEntry& entry);

    // This sheet alone: the value, else the shared default (0, zero vector, handle 0).
    float GetFloat(int id) const;
    const Vector4f& GetVector(int id) const;
    uint32_t GetBuffer(int id) const;
    // The array's first float and its count, or null.
    const float* GetArray(int id, int* outCount) const;
    TexEnv* GetTexEnv(int id) const;
    const TexEnvEntry* GetTexEnvEntry(int id) const;
    bool IsColorProperty(int id) const { return m_ColorSet.count(id) != 0; }
    // True for ids among the values (the colour set does not count).
    bool HasProperty(int id) const;
    // Bytes held: the record plus 8 per float, colour and buffer, 20 per vector, 12 per array, 16 per
    // texture, 4 per float of the buffer.
    int GetMemoryUsage() const;

    // The resolving lookups of drawing: this sheet (may be null), then the global sheet, then the default;
    // built-in ids read the device's built-in values. source may be null.
    static const float* FindFloat(const PropertySheet* sheet, int id, PropertySource* source);
    static const Vector4f* FindVector(const PropertySheet* sheet, int id, PropertySource* source);
    // wanted floats (16 for matrices); outCount gets how many belong to the value.
    static const float* FindMatrix(const PropertySheet* sheet, int id, int wanted, int* outCount,
                                   PropertySource* source);
    // Never null: the default entry of the dimension when nothing matches.
    static TexEnv* FindTexEnv(const PropertySheet* sheet, int id, int dimension, PropertySource* source);
    static TexEnv* FindTexEnvAnyDimension(const PropertySheet* sheet, int id) { return FindTexEnv(sheet, id, 5, nullptr); }
    // The dimension and texgen of a property's entry, -1 and -1 without one.
    static void GetTexEnvInfo(const PropertySheet* sheet, int id, int* outDimension, int* outTexGen);
    static const uint32_t* FindBuffer(const PropertySheet* sheet, int id, PropertySource* source);

    const Floats& GetFloatsMap() const { return m_Floats; }
    const Vectors& GetVectorsMap() const { return m_Vectors; }
    const Arrays& GetArraysMap() const { return m_Arrays; }
    const TexEnvs& GetTexEnvsMap() const { return m_TexEnvs; }
    const DynamicArray<float>& GetFloatBuffer() const { return m_FloatBuffer; }

    void SetOwnerState(PropertySheetOwnerState* owner) { m_Owner = owner; }
    PropertySheetOwnerState* GetOwnerState() const { return m_Owner; }

protected:
    ~PropertySheet() override;

private:
    float* ScaleOffsetOf(int id);
    void UpdateScaleOffset(TexEnvEntry& entry);

    Floats m_Floats;
    Vectors m_Vectors;
    Arrays m_Arrays;
    DynamicArray<float> m_FloatBuffer;
    TexEnvs m_TexEnvs;
    ColorSet m_ColorSet;
    Buffers m_Buffers;
    PropertySheetOwnerState* m_Owner = nullptr;
};
} // namespace Prismol

// A 32-bit hash of the current float values of a list of property ids (as FindFloat resolves them).
uint32_t HashPropertyValues(const Prismol::PropertySheet* sheet, const int* ids, int count);
