/*
 * Holds the parameters a GPU program reads and packs their current values into a byte buffer. The
 * Add methods register parameters and mark the tables changed; MakeReady sorts them and rebuilds
 * the name index; PrepareValues calls it and then writes the values. For values that may change
 * later it can also record patches, which a display list uses to refresh its bytes. The Resolve
 * functions do the same for single recorded values, and ApplyTextureBinding passes a packed
 * texture to the device.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

using Prismol::PropertySheet;

namespace
{
// Values from these sources can differ at the next play and need a patch; those from elsewhere
// stay as packed. The default is included because the property may be set later.
bool IsChangeable(PropertySource source)
{
    return source == kPropertySourceGlobal || source == kPropertySourceBuiltin || source == kPropertySourceDefault;
}

void AddPatch(DynamicArray<GfxPatch>& list, int id, PropertySource source, const void* address, const uint8_t* at,
              const uint8_t* base)
{
    // The offset counts from base, so it still holds once the bytes have been copied to another
    // place.
    list.push_back(GfxPatch{id, int32_t(source), address, uint32_t(at - base)});
}

bool ByName(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b)
{
    return a.m_Name < b.m_Name;
}
}

// Counts the bytes of an id once, at its first insertion, so a property read twice is not added
// twice. Ids from kShaderPropBuiltinVector up are left out, and the unsigned compare drops
// negative ids with them, except -1, which is let through by name.
void GpuProgramParameters::NoteUsage(GpuProgramPropertyUsage* usage, int id, int bytes)
{
    if (usage == nullptr || (id != -1 && uint32_t(id) >= uint32_t(kShaderPropBuiltinVector)))
        return;
    if (usage->ids.insert(id).second)
        usage->byteCount += bytes;
}

// A negative constantBuffer means the plain list; otherwise it is an index that AddConstantBuffer
// returned. The new entry goes to the end, out of order, so the status must change for MakeReady
// to sort again.
void GpuProgramParameters::AddValueParam(const ValueParameter& param, int constantBuffer, int packedSize,
                                         GpuProgramPropertyUsage* usage)
{
    if (constantBuffer >= 0)
        m_ConstantBuffers[size_t(constantBuffer)].m_ValueParams.push_back(param);
    else
        m_ValueParams.push_back(param);
    m_ValuesSize += packedSize;
    m_Status = kStatusChanged;
    NoteUsage(usage, param.m_Name, packedSize);
}

void GpuProgramParameters::AddVectorParam(int gpuIndex, int type, int dim, const char* name, int constantBuffer,
                                          GpuProgramPropertyUsage* usage)
{
    int id = FastPropertyName().Init(name);
    int cbID = constantBuffer >= 0 ? m_ConstantBuffers[size_t(constantBuffer)].m_Name : -1;
    // A name the built-in table takes is finished here: it gets no value parameter, adds nothing
    // to m_ValuesSize and is not noted as used.
    if (m_BuiltinParams.CheckVectorParam(name, gpuIndex, dim, cbID))
        return;
    // With one row and no array, dim picks the lookup in PackValues: 1 reads a float, another
    // number a vector.
    ValueParameter param{id, gpuIndex, 1, type, 1, uint8_t(dim)};
    AddValueParam(param, constantBuffer, kPackedVectorSize, usage);
}

void GpuProgramParameters::AddMatrixParam(int gpuIndex, int type, const char* name, int rows, int cols,
                                          int constantBuffer, GpuProgramPropertyUsage* usage)
{
    int id = FastPropertyName().Init(name);
    int cbID = constantBuffer >= 0 ? m_ConstantBuffers[size_t(constantBuffer)].m_Name : -1;
    if (m_BuiltinParams.CheckMatrixParam(name, gpuIndex, rows, cols, cbID))
        return;
    ValueParameter param{id, gpuIndex, 1, type, uint8_t(rows), uint8_t(cols)};
    AddValueParam(param, constantBuffer, kPackedMatrixSize, usage);
}

void GpuProgramParameters::AddTextureParam(int gpuIndex, int samplerUnit, const char* name, TextureDimension dim,
                                           GpuProgramPropertyUsage* usage)
{
    int id = FastPropertyName().Init(name);
    m_TextureParams.push_back(TextureParameter{id, gpuIndex, samplerUnit, dim});
    m_ValuesSize += kPackedTextureSize;
    m_Status = kStatusChanged;
    NoteUsage(usage, id, kPackedTextureSize);
}

void GpuProgramParameters::AddBufferParam(int gpuIndex, const char* name, GpuProgramPropertyUsage* usage)
{
    int id = FastPropertyName().Init(name);
    m_BufferParams.push_back(BufferParameter{id, gpuIndex});
    m_ValuesSize += kPackedBufferSize;
    m_Status = kStatusChanged;
    NoteUsage(usage, id, kPackedBufferSize);
}

// The returned index stays good, since later calls append and MakeReady sorts inside the buffers
// without moving the buffers themselves.
int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex)
{
    ConstantBuffer buffer;
    buffer.m_Name = FastPropertyName().Init(name);
    buffer.m_Size = size;
    buffer.m_BindIndex = bindIndex;
    m_ConstantBuffers.push_back(buffer);
    m_Status = kStatusChanged;
    return int(m_ConstantBuffers.size()) - 1;
}

// Built-in parameters do not count: a program with only those and no constant buffer answers
// false.
bool GpuProgramParameters::HasParams() const
{
    return !m_ValueParams.empty() || !m_TextureParams.empty() || !m_BufferParams.empty() || !m_ConstantBuffers.empty();
}

// The index stores positions, so each list is sorted before its entries are noted. Plain values
// with ids 9 and 4 become 4, 9 and give the entries (4, -1, 0) and (9, -1, 1); a value with id 4
// in the first constant buffer adds (4, 0, 0).
void GpuProgramParameters::MakeReady()
{
    if (m_Status != kStatusChanged)
        return;
    m_NamedParams.clear();
    std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(), ByName);
    for (size_t i = 0; i < m_ValueParams.size(); ++i)
        m_NamedParams.push_back(NameToValueIndex{m_ValueParams[i].m_Name, -1, uint16_t(i)});
    for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
    {
        ValueParameterArray& params = m_ConstantBuffers[cb].m_ValueParams;
        std::stable_sort(params.begin(), params.end(), ByName);
        for (size_t i = 0; i < params.size(); ++i)
            m_NamedParams.push_back(NameToValueIndex{params[i].m_Name, int16_t(cb), uint16_t(i)});
    }
    // A stable sort keeps a plain value ahead of constant buffer values of the same name, so
    // FindParam returns the plain one.
    std::stable_sort(m_NamedParams.begin(), m_NamedParams.end(),
                     [](const NameToValueIndex& a, const NameToValueIndex& b) { return a.m_Name < b.m_Name; });
    m_Status = kStatusReady;
}

// Searches what the last MakeReady indexed. The result points into a list that adding or sorting
// can move, so it should not be kept. outCBIndex becomes -1 for a plain value and is left
// untouched when the name is not found.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int nameID, int* outCBIndex) const
{
    for (const NameToValueIndex& entry : m_NamedParams)
    {
        if (entry.m_Name != nameID)
            continue;
        if (outCBIndex)
            *outCBIndex = entry.m_CBIndex;
        if (entry.m_CBIndex < 0)
            return &m_ValueParams[entry.m_ValueIndex];
        return &m_ConstantBuffers[size_t(entry.m_CBIndex)].m_ValueParams[entry.m_ValueIndex];
    }
    return nullptr;
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int nameID,
                                                                                    TextureDimension dim) const
{
    for (const TextureParameter& param : m_TextureParams)
        if (param.m_Name == nameID && param.m_Dim == dim)
            return &param;
    return nullptr;
}

namespace
{
// Writes the values one behind another and returns the first free byte. Matrices and arrays are a
// 4-byte count and that many floats; a single float or vector takes 16 bytes. Each patch is added
// before out moves, so it points at the first byte of its value.
uint8_t* PackValues(const GpuProgramParameters::ValueParameterArray& params, const PropertySheet* sheet, uint8_t* out,
                    const uint8_t* base, GfxPatchInfo* patches)
{
    for (const GpuProgramParameters::ValueParameter& param : params)
    {
        PropertySource source = kPropertySourceDefault;
        if (param.m_RowCount != 1 || param.m_ArraySize > 1)
        {
            // A 3 by 4 matrix needs 12 floats and asks for 16, while ten 4 by 4 matrices ask for
            // 160.
            int wanted = param.m_RowCount * param.m_ArraySize * param.m_ColCount;
            if (wanted < 16)
                wanted = 16;
            int count = 0;
            const float* values = PropertySheet::FindMatrix(sheet, param.m_Name, wanted, &count, &source);
            if (patches && IsChangeable(source))
                AddPatch(patches->arrayPatches, param.m_Name, source, values, out, base);
            // The count the lookup reports sets the size: 16 floats move out by 4 + 64 = 68 bytes.
            // The patch points at the count, which is why a refresh writes 4 bytes further on.
            int32_t count32 = count;
            std::memcpy(out, &count32, 4);
            std::memcpy(out + 4, values, sizeof(float) * size_t(count));
            out += 4 + sizeof(float) * size_t(count);
        }
        else if (param.m_ColCount == 1)
        {
            const float* value = PropertySheet::FindFloat(sheet, param.m_Name, &source);
            if (patches && IsChangeable(source))
                AddPatch(patches->floatPatches, param.m_Name, source, value, out, base);
            const float packed[4] = {*value, 0.0f, 0.0f, 0.0f};
            std::memcpy(out, packed, 16);
            out += 16;
        }
        else
        {
            const Vector4f* value = PropertySheet::FindVector(sheet, param.m_Name, &source);
            if (patches && IsChangeable(source))
                AddPatch(patches->vectorPatches, param.m_Name, source, value, out, base);
            std::memcpy(out, &value->x, 16);
            out += 16;
        }
    }
    return out;
}
}

// Packs the plain values, then those of each constant buffer, then textures, then buffers, and
// returns the end of what it wrote; the caller provides the room. If bufferBase lies 256 bytes
// before buffer, a patch for the first value gets offset 256; without it, offsets count from
// buffer.
uint8_t* GpuProgramParameters::PrepareValues(const PropertySheet* sheet, uint8_t* buffer, const uint8_t* bufferBase,
                                             GfxPatchInfo* patches, bool* outMissing)
{
    // Has to come first, as sorting decides the order in which values are packed.
    MakeReady();
    const uint8_t* base = bufferBase ? bufferBase : buffer;
    uint8_t* out = PackValues(m_ValueParams, sheet, buffer, base, patches);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
        out = PackValues(cb.m_ValueParams, sheet, out, base, patches);

    for (const TextureParameter& param : m_TextureParams)
    {
        PropertySource source = kPropertySourceDefault;
        TexEnv* texEnv = PropertySheet::FindTexEnv(sheet, param.m_Name, param.m_Dim, &source);
        TexEnvData data;
        texEnv->PrepareData(param.m_Name, -1, sheet, data);
        if (patches)
        {
            // Value 1 marks the texture, 2 its matrix. A texture from the sheet with a global
            // matrix gets 2, so a refresh rewrites the 64 matrix bytes and keeps the 16 before
            // them.
            uint32_t flags = IsChangeable(source) ? 1u : 0u;
            if (texEnv->m_MatrixProperty != -1)
            {
                PropertySource matrixSource = kPropertySourceDefault;
                int count = 0;
                // The returned matrix is dropped; the lookup is made for its source.
                PropertySheet::FindMatrix(sheet, texEnv->m_MatrixProperty, 16, &count, &matrixSource);
                if (IsChangeable(matrixSource))
                    flags |= 2u;
            }
            if (flags)
                patches->texturePatches.push_back(GfxTexturePatch{param.m_Name, texEnv->m_MatrixProperty, texEnv,
                                                                  int32_t(param.m_Dim), uint32_t(out - base), flags});
            // The flag is raised but never lowered here, so the caller has to clear it beforehand.
            if (source == kPropertySourceDefault && outMissing)
                *outMissing = true;
        }
        std::memcpy(out, &data, sizeof(data));
        out += sizeof(data);
    }

    for (const BufferParameter& param : m_BufferParams)
    {
        PropertySource source = kPropertySourceDefault;
        const uint32_t* handle = PropertySheet::FindBuffer(sheet, param.m_Name, &source);
        if (patches && IsChangeable(source))
            AddPatch(patches->bufferPatches, param.m_Name, source, handle, out, base);
        std::memcpy(out, handle, 4);
        out += 4;
    }
    return out;
}

void GfxPatchInfo::Clear()
{
    floatPatches.clear();
    vectorPatches.clear();
    arrayPatches.clear();
    bufferPatches.clear();
    texturePatches.clear();
}

// A propertyID of -1 means a constant, which needs no patch; otherwise prop.value is ignored. dest
// must lie in the buffer that starts at base, as the patch offset is the distance between them.
void ResolveFloatValue(GfxPatchInfo* patches, const GfxRecordedValue& prop, float* dest, const uint8_t* base,
                       const PropertySheet* sheet)
{
    if (prop.propertyID == -1)
    {
        *dest = prop.value;
        return;
    }
    PropertySource source = kPropertySourceDefault;
    const float* value = PropertySheet::FindFloat(sheet, prop.propertyID, &source);
    *dest = *value;
    if (patches && IsChangeable(source))
        AddPatch(patches->floatPatches, prop.propertyID, source, value, reinterpret_cast<const uint8_t*>(dest), base);
}

void ResolveVectorValue(GfxPatchInfo* patches, const GfxRecordedValue props[4], int vectorProperty, float* dest,
                        const uint8_t* base, const PropertySheet* sheet)
{
    // A vector property stands for all four components, and props is then not read.
    if (vectorProperty != -1)
    {
        PropertySource source = kPropertySourceDefault;
        const Vector4f* value = PropertySheet::FindVector(sheet, vectorProperty, &source);
        std::memcpy(dest, &value->x, 16);
        if (patches && IsChangeable(source))
            AddPatch(patches->vectorPatches, vectorProperty, source, value, reinterpret_cast<const uint8_t*>(dest),
                     base);
        return;
    }
    // Components resolve one by one, so constants and properties can mix. With dest 32 bytes
    // behind base, a changeable third component gets a patch at offset 40.
    for (int i = 0; i < 4; ++i)
        ResolveFloatValue(patches, props[i], dest + i, base, sheet);
}

void ApplyTextureBinding(int unit, int samplerUnit, const TexEnvData& binding)
{
    GfxDevice& device = GetRealGfxDevice();
    // One flags word carries the dimension, the texgen mode and the identity mark; the masks take
    // them apart.
    TextureDimension dim = TextureDimension(binding.flags & kTexEnvFlagDimensionMask);
    device.SetTexture(kShaderFragment, unit, samplerUnit, TextureID(uint32_t(binding.textureID)), dim,
                      binding.mipBias);
    // Units from 8 up get their texture but no transform.
    if (unit < 8)
        device.SetTextureTransform(unit, dim, (binding.flags & kTexEnvFlagTexGenMask) >> kTexEnvFlagTexGenShift,
                                   (binding.flags & kTexEnvFlagIdentityMatrix) != 0, binding.matrix);
}
