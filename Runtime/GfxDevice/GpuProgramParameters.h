#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParamIndices.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Prismol { class PropertySheet; }
struct GpuProgramPropertyUsage;
struct TexEnvData;
class TexEnv;

// The uniforms one program (and fog variant) reads, and the packing of their current values.
class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t m_Name;     // property id
        int32_t m_Index;    // uniform location
        int32_t m_ArraySize;
        int32_t m_Type;
        uint8_t m_RowCount;
        uint8_t m_ColCount;
    };
    typedef DynamicArray<ValueParameter> ValueParameterArray;

    struct NameToValueIndex
    {
        int32_t m_Name;
        int16_t m_CBIndex;   // -1 for the main list
        uint16_t m_ValueIndex;
    };
    struct TextureParameter
    {
        int32_t m_Name;
        int32_t m_Index;
        int32_t m_SamplerIndex;
        TextureDimension m_Dim;
    };
    struct BufferParameter
    {
        int32_t m_Name;
        int32_t m_Index;
    };
    struct ConstantBuffer
    {
        int32_t m_Name;
        ValueParameterArray m_ValueParams;
        int32_t m_Size;
        int32_t m_BindIndex;
    };

    enum Status
    {
        kStatusNew = 0,
        kStatusChanged = 1,
        kStatusReady = 2,
    };

    // Bytes each kind adds to the packed values.
    enum
    {
        kPackedVectorSize = 16,
        kPackedMatrixSize = 68,
        kPackedTextureSize = 80,
        kPackedBufferSize = 4,
    };

    GpuProgramParameters() = default;

    // Adders register the name (FastPropertyName) first; per-draw built-ins go to the built-in indices.
    void AddVectorParam(int gpuIndex, int type, int dim, const char* name, int constantBuffer,
                        GpuProgramPropertyUsage* usage);
    void AddMatrixParam(int gpuIndex, int type, const char* name, int rows, int cols, int constantBuffer,
                        GpuProgramPropertyUsage* usage);
    void AddTextureParam(int gpuIndex, int samplerUnit, const char* name, TextureDimension dim,
                         GpuProgramPropertyUsage* usage);
    void AddBufferParam(int gpuIndex, const char* name, GpuProgramPropertyUsage* usage);
    // Adds an empty constant buffer and returns its index.
    int AddConstantBuffer(const char* name, int size, int bindIndex);

    // Rebuilds the name index when parameters changed.
    void MakeReady();
    // The parameter of a property id, with the constant buffer it sits in (-1 main) when asked.
    const ValueParameter* FindParam(int nameID, int* outCBIndex = nullptr) const;
    const TextureParameter* FindTextureParam(int nameID, TextureDimension dim) const;

    // Packs the current values (sheet, global sheet, built-ins) into buffer; returns the end. patches
    // and outMissing may be null (they serve the recording client).
    uint8_t* PrepareValues(const Prismol::PropertySheet* sheet, uint8_t* buffer, const uint8_t* bufferBase = nullptr,
                           struct GfxPatchInfo* patches = nullptr, bool* outMissing = nullptr);

    const ValueParameterArray& GetValueParams() const { return m_ValueParams; }
    const DynamicArray<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const DynamicArray<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const DynamicArray<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const DynamicArray<NameToValueIndex>& GetNameIndex() const { return m_NamedParams; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    BuiltinShaderParamIndices& GetBuiltinParams() { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetStatus() const { return m_Status; }
    bool HasParams() const;
    // Parameters or per-draw built-ins: a set holding only built-ins never leaves the new status.
    bool IsFilled() const { return HasParams() || m_BuiltinParams.HasAny(); }

private:
    void AddValueParam(const ValueParameter& param, int constantBuffer, int packedSize, GpuProgramPropertyUsage* usage);
    static void NoteUsage(GpuProgramPropertyUsage* usage, int id, int bytes);

    ValueParameterArray m_ValueParams;
    DynamicArray<NameToValueIndex> m_NamedParams;
    DynamicArray<TextureParameter> m_TextureParams;
    DynamicArray<BufferParameter> m_BufferParams;
    DynamicArray<ConstantBuffer> m_ConstantBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
    int32_t m_ValuesSize = 0;
    int32_t m_Status = kStatusNew;
};

// The recording client's records of packed values whose source can change before they are used.
struct GfxPatch
{
    int32_t nameIndex;
    int32_t source;           // PropertySource
    const void* sourceAddress;
    uint32_t patchOffset;     // byte offset in the packed buffer
};
struct GfxTexturePatch
{
    int32_t nameIndex;
    int32_t matrixName;
    const TexEnv* texEnv;
    int32_t dim;
    uint32_t patchOffset;
    uint32_t patchFlags; // 1 texture source changeable, 2 matrix source changeable
};
struct GfxPatchInfo
{
    DynamicArray<GfxPatch> floatPatches;
    DynamicArray<GfxPatch> vectorPatches;
    DynamicArray<GfxPatch> arrayPatches;
    DynamicArray<GfxPatch> bufferPatches;
    DynamicArray<GfxTexturePatch> texturePatches;

    void Clear();
};

// A property reference of a recorded state value: a constant, or a property id that is looked up.
struct GfxRecordedValue
{
    float value = 0.0f;
    int propertyID = -1;
};

// A fixed-function texture stage as a pass gives it to GfxDevice::CreateTextureCombiners: its texture and
// matrix properties, the colour and alpha combiner words and its constant colour (components or a whole
// vector property, -1 when none).
struct TextureStageBinding
{
    int32_t textureProperty = -1;
    int32_t matrixProperty = -1;
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    GfxRecordedValue constantColor[4];
    int32_t constantColorID = -1;
};

// Writes one recorded float or vector value and adds a patch when its source can change.
void ResolveFloatValue(GfxPatchInfo* patches, const GfxRecordedValue& prop, float* dest, const uint8_t* base,
                       const Prismol::PropertySheet* sheet);
void ResolveVectorValue(GfxPatchInfo* patches, const GfxRecordedValue props[4], int vectorProperty, float* dest,
                        const uint8_t* base, const Prismol::PropertySheet* sheet);

// Binds one texture binding record on the real device (fragment stage), with its transform for units 0-7.
void ApplyTextureBinding(int unit, int samplerUnit, const TexEnvData& binding);
