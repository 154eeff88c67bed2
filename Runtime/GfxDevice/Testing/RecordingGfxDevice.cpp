/*
 * Implements a graphics device that talks to no driver: it turns calls into named text records in
 * m_Calls and keeps just enough state for getters and tests to read back. Table-driven commands go
 * through RecordAndKeep, which records first and then lets a Keep overload update the state; the
 * other overrides call Record themselves. The vertex buffers it hands out hold a reference to the
 * device and write into the same list, so the order of the list is the order in which things
 * happened. Matrices, lights and material values land in m_BuiltinParamValues, while surfaces,
 * textures and interned states live in the device's own containers.
 */
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
// Argument formatting for the record.
void Append(std::string& out, const char* text)
{
    // An empty string means that this is the first argument, so the separator goes in only from
    // the second one on. Code that already holds a formatted list can therefore keep calling
    // Format on it, as SetShadersThreadable does.
    if (!out.empty())
        out += ", ";
    out += text;
}
void Format(std::string& out, int v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%d", v);
    Append(out, b);
}
void Format(std::string& out, unsigned v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%u", v);
    Append(out, b);
}
void Format(std::string& out, size_t v)
{
    Append(out, std::to_string(v).c_str());
}
void Format(std::string& out, bool v)
{
    Append(out, v ? "true" : "false");
}
// %g prints up to six significant digits without trailing zeros: 1.0f gives "1" and 0.1f gives
// "0.1". Two floats that differ only beyond the sixth digit look the same in the record.
void Format(std::string& out, float v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%g", double(v));
    Append(out, b);
}
void Format(std::string& out, TextureID v)
{
    Format(out, v.m_ID);
}
void Format(std::string& out, ComputeBufferID v)
{
    Format(out, v.m_ID);
}
void Format(std::string& out, const char* v)
{
    Append(out, v ? v : "null");
}
// The text of %p depends on the platform and the address changes from run to run, so records with
// pointers can be compared within one run but not against stored text. A null pointer has the
// fixed text "null".
void Format(std::string& out, const void* v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%p", v);
    Append(out, v ? b : "null");
}
// Pairs a float pointer with its length, so that a list can be printed as one argument: three
// values 1, 0.5 and 0 become "[1 0.5 0]", with spaces inside so that commas still separate
// arguments only.
struct Floats
{
    const float* values;
    int count;
};
void Format(std::string& out, Floats v)
{
    std::string list = "[";
    for (int i = 0; i < v.count; ++i)
    {
        char b[32];
        std::snprintf(b, sizeof(b), i ? " %g" : "%g", double(v.values[i]));
        list += b;
    }
    list += "]";
    Append(out, v.values ? list.c_str() : "null");
}

// Prints an enum as its number. Scoped enums need this template, because they do not convert to
// int on their own and would match none of the overloads above.
template<class E>
    requires std::is_enum_v<E>
void Format(std::string& out, E v)
{
    Format(out, int(v));
}
// Binding by reference keeps the array's length. Without this overload a float array would decay
// to a pointer and the record would show an address instead of the values.
template<size_t N>
void Format(std::string& out, const float (&v)[N])
{
    Format(out, Floats{v, int(N)});
}
// Adds the fog fields as separate arguments of the call, not as one nested group, so a fog record
// has one entry per Format call below.
void Format(std::string& out, const GfxFogParams& fog)
{
    Format(out, fog.mode);
    Format(out, fog.color);
    Format(out, fog.start);
    Format(out, fog.end);
    Format(out, fog.density);
}

// The fold over the comma operator runs left to right, so arguments appear in call order. Taking
// them by reference keeps array types intact for the array overload. A Format overload for a
// built-in type has to be declared above this template, or the fold will not find it.
template<class... T>
std::string Args(const T&... values)
{
    std::string out;
    (Format(out, values), ...);
    return out;
}

// The record of a call that a command of the list carries: its name, and its arguments as they travel in
// the command's payload.
template<GfxCommand command, class... A>
void RecordCommand(RecordingGfxDevice& device, const A&... args)
{
    using Traits = GfxCommandTraits<command>;
    // Packing and unpacking on the spot makes the record show what a payload carries, not what the
    // caller passed. The payload is a local, so the arguments are turned into text while it is
    // still alive.
    const auto payload = Traits::Pack(args...);
    device.Record(GetGfxCommandName(command), Traits::Unpack(payload, [](const auto&... a) { return Args(a...); }));
}


const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A buffered vertex buffer that records its draws on the device.
class RecordingVBO : public BufferedVBO
{
public:
    explicit RecordingVBO(RecordingGfxDevice& device) : m_Device(device) {}

    void UpdateVertexData(const VertexBufferData& buffer) override
    {
        // Nothing reads a static stream back from this device: without a client copy only mappable
        // streams are kept.
        if (m_NoClientCopy)
            BufferMappableVertices(buffer);
        else
            BufferAllVertices(buffer);
        // Fresh vertex data ends the lost state, whether it was set by MarkBuffersLost or left
        // standing by Recreate.
        m_Lost = false;
        m_Device.Record("VBO::UpdateVertexData", Args(int(buffer.vertexCount), int(buffer.bufferSize)));
    }
    void UpdateIndexData(const IndexBufferData& buffer) override
    {
        m_Device.Record("VBO::UpdateIndexData", Args(int(buffer.count)));
    }
    void DrawVBO(const ChannelBindings& channels, uint32_t firstIndexByte, uint32_t indexCount,
                 GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) override
    {
        // Recorded before the draw itself, so a BeforeDrawCall entry with "false" directly
        // precedes the entry of this draw.
        m_Device.BeforeDrawCall(false);
        m_Device.Record("VBO::DrawVBO", Args(int(channels.GetSourceMask()), int(firstIndexByte), int(indexCount),
                                             int(topology), int(firstVertex), int(vertexCount)));
        m_Device.GetFrameStats().AddToDraw(GetPrimitiveCount(int(indexCount), topology),
                                           GetPrimitiveCount(int(indexCount), topology), int(vertexCount));
    }
    void DrawCustomIndexed(const ChannelBindings& channels, const uint16_t* indices, uint32_t indexCount,
                           GfxPrimitiveType topology, uint32_t begin, uint32_t end, uint32_t drawVertexCount) override
    {
        m_Device.BeforeDrawCall(false);
        // The indices are copied into the text, since the caller's array need not outlive the
        // call. Indices 0, 1, 2 become "[0 1 2]" after the numeric arguments.
        std::string list;
        for (uint32_t i = 0; i < indexCount; ++i)
            list += (i ? " " : "") + std::to_string(indices[i]);
        m_Device.Record("VBO::DrawCustomIndexed", Args(int(channels.GetSourceMask()), int(indexCount), int(topology),
                                                       int(begin), int(end), int(drawVertexCount)) +
                                                      ", [" + list + "]");
    }
    bool IsVertexBufferLost() const override { return m_Lost; }
    bool IsUsingSourceVertices() const override { return m_NoClientCopy; }
    // Starts the loss cycle: the buffer reports itself lost until Recreate, or until
    // UpdateVertexData when there is no client copy to restore from.
    void MarkBuffersLost() override
    {
        m_Lost = true;
        m_Device.Record("VBO::MarkBuffersLost", "");
    }
    void Recreate() override
    {
        // Without a client copy the owner must fill the buffer again.
        m_Lost = m_NoClientCopy;
        m_Device.Record("VBO::Recreate", "");
    }

private:
    RecordingGfxDevice& m_Device;
    bool m_Lost = false;
};

// The dynamic buffer: chunks in plain memory, draws recorded with the chunk's contents.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(RecordingGfxDevice& device) : m_Device(device) {}

    // Lends zeroed memory sized for the requested maximum and always succeeds. Both out pointers
    // are written without a check, so neither may be null. They point into m_Vertices and
    // m_Indices and stay valid only until the next GetChunk, which refills and may reallocate both
    // vectors.
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode, void** outVB,
                  void** outIB) override
    {
        m_LendedChunk = true;
        m_LastChunkShaderChannelMask = channelMask;
        // Only the low six bits of the mask decide the stride; higher bits are kept in the mask
        // but add no bytes. With a stride of 12, four vertices would take 48 bytes.
        m_LastChunkStride = GetDefaultVertexStride(channelMask & 0x3F);
        m_LastRenderMode = mode;
        m_Vertices.assign(size_t(maxVertices) * m_LastChunkStride, 0);
        m_Indices.assign(maxIndices, 0);
        *outVB = m_Vertices.data();
        *outIB = m_Indices.data();
        m_Device.Record("DynamicVBO::GetChunk", Args(int(channelMask), int(maxVertices), int(maxIndices), int(mode)));
        return true;
    }
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        m_LendedChunk = false;
        m_LastChunkVertices = actualVertices;
        m_LastChunkIndices = actualIndices;
        m_Device.Record("DynamicVBO::ReleaseChunk", Args(int(actualVertices), int(actualIndices)));
    }
    void DrawChunk(const ChannelBindings& channels) override
    {
        std::string list;
        // Bounded by the released count and by the buffer size, so a count larger than the chunk
        // cannot read past the end. After lending 3 indices and releasing 6, the record shows the
        // count 6 but lists 3 values.
        for (uint32_t i = 0; i < m_LastChunkIndices && i < m_Indices.size(); ++i)
            list += (i ? " " : "") + std::to_string(m_Indices[i]);
        m_Device.Record("DynamicVBO::DrawChunk",
                        Args(int(channels.GetSourceMask()), int(m_LastRenderMode), int(m_LastChunkVertices),
                             int(m_LastChunkIndices)) +
                            ", [" + list + "]");
    }
    void Recreate() override { m_Device.Record("DynamicVBO::Recreate", ""); }

    // Gives the whole lent chunk, sized for the maximum asked of GetChunk and not cut to the count
    // given to ReleaseChunk; the unused tail is zero unless the caller wrote there.
    const std::vector<uint8_t>& GetVertices() const { return m_Vertices; }

private:
    RecordingGfxDevice& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
};
}

// What a texture combiner handle points to. CreateTextureCombiners allocates it and
// DeleteTextureCombiners frees it, so handles are real, distinct addresses in the record.
struct TextureCombinersRecord
{
    int count;
};

// Starts with identity matrices and a reset state. Resetting creates a depth state and so writes
// to the record, which is why the list is cleared last: a new device shows no calls of its own
// making.
RecordingGfxDevice::RecordingGfxDevice(GfxDeviceRenderer kind)
{
    SetRendererKind(kind);
    SetUsesOpenGLConventions(kind != kGfxRendererMetal, kind != kGfxRendererMetal);
    m_World.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_BuiltinParamValues.SetMatrix(kShaderMatView, kIdentity);
    m_BuiltinParamValues.SetMatrix(kShaderMatProj, kIdentity);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, kIdentity);
    InvalidateState();
    m_Calls.clear();
}

// Frees the surfaces that were never passed to DestroyRenderSurface, so their handles die with the
// device. Buffers from CreateVBO are not freed here, and since they refer back to the device they
// must not be used after it.
RecordingGfxDevice::~RecordingGfxDevice()
{
    for (RenderSurfaceBase* surface : m_Surfaces)
        delete surface;
    delete m_DynamicVBO;
}

// The tag argument selects the Keep overload for the command. Recording comes first, so entries
// written inside Keep, such as BeforeDrawCall at the end of immediate mode, follow the entry of
// the command that caused them. A non-template Keep wins only if its parameter types match the
// arguments exactly; if one needs a conversion, say unsigned to int, the generic template is
// chosen and the state is silently not kept.
template<GfxCommand command, class... A>
typename GfxCommandTraits<command>::Result RecordingGfxDevice::RecordAndKeep(GfxValueCall<command> call,
                                                                            const A&... args)
{
    RecordCommand<command>(*this, args...);
    return Keep(call, args...);
}

// Every other Value call is only recorded.
template<GfxCommand command, class... A>
typename GfxCommandTraits<command>::Result RecordingGfxDevice::Keep(GfxValueCall<command>, const A&...)
{
    // Value-initialised, so a scalar result is zero, false or null; the expression is also valid
    // when Result is void.
    return typename GfxCommandTraits<command>::Result();
}

// Sends the rows of the command table through RecordAndKeep. A command without its own Keep
// overload needs no code here and still shows up in the record.
#define GFX_VALUE_ROW(...) GFX_VALUE_ROW_THROUGH(RecordingGfxDevice, RecordAndKeep, __VA_ARGS__)
GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW

std::vector<uint8_t> RecordingGfxDevice::GetLastChunkVertices() const
{
    // The dynamic buffer is created on first use, so before that there is no chunk and the result
    // is empty. The downcast holds because GetDynamicVBO creates a RecordingDynamicVBO.
    if (m_DynamicVBO == nullptr)
        return {};
    return static_cast<const RecordingDynamicVBO*>(m_DynamicVBO)->GetVertices();
}

void RecordingGfxDevice::Record(const char* name, const std::string& args)
{
    m_Calls.push_back(Call{name, args});
}

std::vector<std::string> RecordingGfxDevice::GetCallNames() const
{
    std::vector<std::string> names;
    for (const Call& call : m_Calls)
        names.push_back(call.name);
    return names;
}

std::vector<RecordingGfxDevice::Call> RecordingGfxDevice::GetCalls(const std::string& name) const
{
    std::vector<Call> calls;
    for (const Call& call : m_Calls)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

size_t RecordingGfxDevice::CountCalls(const std::string& name) const
{
    return size_t(std::count_if(m_Calls.begin(), m_Calls.end(), [&](const Call& c) { return c.name == name; }));
}

// One line per call in call order, for example "VBO::UpdateIndexData(6)" for an update with six
// indices.
std::string RecordingGfxDevice::Dump() const
{
    std::string out;
    for (const Call& call : m_Calls)
        out += call.name + "(" + call.args + ")\n";
    return out;
}

// Sums the states held by the four intern tables. The depth state made during invalidation is
// counted too, so even a new device does not report zero; compare counts before and after instead
// of against a fixed number.
size_t RecordingGfxDevice::GetInternedStateCount() const
{
    return m_BlendStates.size() + m_DepthStates.size() + m_StencilStates.size() + m_RasterStates.size();
}

// Scans linearly and returns null for an unknown id. The pointer refers to an element of
// m_Textures, so it must not be kept across a later upload or delete.
const RecordingGfxDevice::UploadedTexture* RecordingGfxDevice::FindTexture(TextureID id) const
{
    for (const auto& entry : m_Textures)
        if (entry.first == id)
            return &entry.second;
    return nullptr;
}

// Forgets the bound states so that the next setter starts afresh. The null blend state with alpha
// reference -1 matches no ordinary SetBlendState call, so the filter there lets the next one
// through. Depth is the exception: it gets a real state without writes and with the "never"
// comparison, and creating it adds a CreateDepthState entry to the record.
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_InvalidateState>)
{
    m_BlendState = nullptr;
    m_AlphaRef = -1.0f;
    GfxDepthState reset;
    reset.depthWrite = false;
    reset.depthFunc = kFuncNever;
    m_DepthState = CreateDepthState(reset);
    m_StencilState = nullptr;
    m_StencilRef = -1;
    m_RasterState = nullptr;
    m_FogParams.Invalidate();
}

const DeviceBlendState* RecordingGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    Record("CreateBlendState", "");
    return m_BlendStates.Intern(state);
}

const DeviceDepthState* RecordingGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    Record("CreateDepthState", Args(state.depthWrite, int(state.depthFunc)));
    return m_DepthStates.Intern(state);
}

const DeviceStencilState* RecordingGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    Record("CreateStencilState", "");
    return m_StencilStates.Intern(state);
}

const DeviceRasterState* RecordingGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    Record("CreateRasterState", Args(int(state.cullMode), state.depthBias, state.slopeScaledDepthBias));
    return m_RasterStates.Intern(state);
}

void RecordingGfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The only state setter here that drops repeats. Setting the same pointer with 0.5, 0.5 and
    // 0.6 leaves two entries. States are compared by address, which relies on Intern giving equal
    // states the same object; the raster, depth and stencil setters record repeats as well.
    if (state == m_BlendState && alphaRef == m_AlphaRef)
        return;
    Record("SetBlendState", Args(static_cast<const void*>(state), alphaRef));
    m_BlendState = state;
    m_AlphaRef = alphaRef;
}

void RecordingGfxDevice::SetRasterState(const DeviceRasterState* state)
{
    Record("SetRasterState", Args(static_cast<const void*>(state)));
    m_RasterState = state;
}

void RecordingGfxDevice::SetDepthState(const DeviceDepthState* state)
{
    Record("SetDepthState", Args(static_cast<const void*>(state)));
    m_DepthState = state;
}

void RecordingGfxDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    Record("SetStencilState", Args(static_cast<const void*>(state), stencilRef));
    m_StencilState = state;
    m_StencilRef = stencilRef;
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetWorldMatrix>, const float matrix[16])
{
    std::memcpy(m_World.m_Data, matrix, sizeof(m_World.m_Data));
}

// Setting the view also resets the world matrix to identity, so callers have to set the world
// after the view. The combined matrix is rebuilt as projection times view, as in the projection
// setter, so it stays right whichever of the two is set last.
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetViewMatrix>, const float matrix[16])
{
    m_BuiltinParamValues.SetMatrix(kShaderMatView, matrix);
    m_World.SetIdentity();
    Matrix4x4f viewProj = m_BuiltinParamValues.GetMatrix(kShaderMatProj);
    viewProj *= m_BuiltinParamValues.GetMatrix(kShaderMatView);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, viewProj.m_Data);
}

// Keeps the projection twice: as given, and adjusted for the texture coordinate convention and a
// possible flip. The built-in shader matrix and the combined one use the version as given; only
// GetDeviceProjectionMatrix hands out the adjusted one.
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetProjectionMatrix>, const float matrix[16])
{
    std::memcpy(m_Projection.m_Data, matrix, sizeof(m_Projection.m_Data));
    std::memcpy(m_DeviceProjection.m_Data, matrix, sizeof(m_DeviceProjection.m_Data));
    CalculateDeviceProjectionMatrix(m_DeviceProjection.m_Data, UsesOpenGLTextureCoords(), m_InvertProjectionMatrix);
    m_BuiltinParamValues.SetMatrix(kShaderMatProj, matrix);
    Matrix4x4f viewProj = m_BuiltinParamValues.GetMatrix(kShaderMatProj);
    viewProj *= m_BuiltinParamValues.GetMatrix(kShaderMatView);
    m_BuiltinParamValues.SetMatrix(kShaderMatViewProj, viewProj.m_Data);
}

// Computes view times world on demand, so nothing has to be refreshed when either of them changes.
void RecordingGfxDevice::GetMatrix(float outMatrix[16]) const
{
    Matrix4x4f worldView = m_BuiltinParamValues.GetMatrix(kShaderMatView);
    worldView *= m_World;
    std::memcpy(outMatrix, worldView.m_Data, sizeof(worldView.m_Data));
}

const float* RecordingGfxDevice::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrix(kShaderMatView).m_Data;
}

// Returns the device's own storage, not a copy: a later projection change alters the values behind
// the pointer.
const float* RecordingGfxDevice::GetDeviceProjectionMatrix() const
{
    return m_DeviceProjection.m_Data;
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetNormalizationBackface>, int mode, bool backface)
{
    m_NormalizationMode = mode;
    m_Backface = backface;
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetMaterial>, const float ambient[4], const float diffuse[4],
                              const float specular[4], const float emissive[4], float shininess)
{
    // Shininess comes in as 0 to 1 and is stored as 0 to 128: 0.5 gives 64, and 2 is clamped first
    // and gives 128. All four components get the value. Of the colours only diffuse keeps its
    // alpha; the others are stored with 1.
    float s = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
    m_BuiltinParamValues.SetVector(kShaderVecFFMatAmbient, ambient[0], ambient[1], ambient[2], 1.0f);
    m_BuiltinParamValues.SetVector(kShaderVecFFMatDiffuse, diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
    m_BuiltinParamValues.SetVector(kShaderVecFFMatSpecular, specular[0], specular[1], specular[2], 1.0f);
    m_BuiltinParamValues.SetVector(kShaderVecFFMatEmission, emissive[0], emissive[1], emissive[2], 1.0f);
    m_BuiltinParamValues.SetVector(kShaderVecFFMatShininess, s, s, s, s);
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetColor>, const float color[4])
{
    std::memcpy(m_Color, color, sizeof(m_Color));
    m_BuiltinParamValues.SetVector(kShaderVecFFColor, color[0], color[1], color[2], color[3]);
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetViewport>, int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
}

void RecordingGfxDevice::GetViewport(int outValues[4]) const
{
    std::memcpy(outValues, m_Viewport, sizeof(m_Viewport));
}

// Setting a rectangle also switches the scissor on, so no separate enable call is needed.
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetScissorRect>, int x, int y, int width, int height)
{
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    m_ScissorEnabled = true;
}

void RecordingGfxDevice::GetScissorRect(int outValues[4]) const
{
    std::memcpy(outValues, m_Scissor, sizeof(m_Scissor));
}

TextureCombinersHandle RecordingGfxDevice::CreateTextureCombiners(int count, const TextureStageBinding*,
                                                                  const Prismol::PropertySheet*,
                                                                  bool hasVertexColorOrLighting, bool usesAddSpecular)
{
    Record("CreateTextureCombiners", Args(count, hasVertexColorOrLighting, usesAddSpecular));
    // Up to eight stages are accepted; nine or more give a null handle, which callers must be
    // ready for. The attempt is in the record either way.
    if (count > 8)
        return nullptr;
    return new TextureCombinersRecord{count};
}

// The handle is recorded before it is freed, and then nulled through the reference so that the
// caller's variable does not dangle. A null handle is harmless, as deleting null does nothing.
void RecordingGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    Record("DeleteTextureCombiners", Args(static_cast<const void*>(textureCombiners)));
    delete textureCombiners;
    textureCombiners = nullptr;
}

void RecordingGfxDevice::SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet*)
{
    Record("SetTextureCombiners", Args(static_cast<const void*>(textureCombiners)));
}

// The shader stage is ignored, so the same unit number set for two stages shares one slot and the
// later call wins. Units outside 0 to 7 are recorded but not kept.
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetTexture>, ShaderType, int unit, int, TextureID texture,
                              TextureDimension dim, float bias)
{
    if (unit >= 0 && unit < 8)
        m_TextureUnits[unit] = TextureUnit{texture, dim, bias};
}

void RecordingGfxDevice::SetTextureName(TextureID texture, const char* name)
{
    Record("SetTextureName", Args(texture, name));
}

// The record shows only how many properties and values the block has; the block itself goes on to
// the base class.
void RecordingGfxDevice::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    Record("SetMaterialProperties", Args(int(block.GetProperties().size()), int(block.GetValues().size())));
    GfxDevice::SetMaterialProperties(block);
}

bool RecordingGfxDevice::IsShaderActive(ShaderType type) const
{
    return m_ShaderActive[type];
}

namespace
{
// A program made from a text without a driver: only what the text declares is known.
class RecordedGpuProgram : public GpuProgramGL
{
public:
    RecordedGpuProgram(const std::string& body, CreateGpuProgramOutput& output)
    {
        m_ImplType = kGpuProgramGLSLES; // both stages in one text, as on the ES devices
        m_SourceCode = body.c_str();
        // An "#error" line marks the program as unsupported. The message runs from "#error" up to
        // the line end, or to the end of the text if no newline follows, and no parameters are
        // created.
        const size_t error = body.find("#error");
        if (error != std::string::npos)
        {
            m_NotSupported = true;
            const size_t end = body.find('\n', error);
            output.AddError(body.substr(error, end == std::string::npos ? std::string::npos : end - error).c_str());
            return;
        }
        GpuProgramParameters& params = output.CreateParams();
        int index = 0;
        // Finds declarations by plain text search, with no preprocessing. Each match skips the 8
        // characters of "uniform " and collects up to four words before a semicolon or newline.
        // "uniform mediump vec4 _Color;" yields mediump, vec4 and _Color; the precision word
        // shifts the rest by one, so the type is vec4 and the name _Color.
        for (size_t at = body.find("uniform "); at != std::string::npos; at = body.find("uniform ", at + 1))
        {
            std::string words[4];
            int count = 0;
            size_t position = at + 8;
            while (count < 4 && position < body.size() && body[position] != ';' && body[position] != '\n')
            {
                while (position < body.size() && body[position] == ' ')
                    ++position;
                size_t start = position;
                while (position < body.size() && body[position] != ' ' && body[position] != ';' && body[position] != '\n')
                    ++position;
                // Spaces just before the semicolon or line end leave nothing to read, and such an
                // empty word must not count.
                if (position > start)
                    words[count++] = body.substr(start, position - start);
            }
            if (count < 2)
                continue;
            const bool precision = words[0] == "lowp" || words[0] == "mediump" || words[0] == "highp";
            const std::string& type = words[precision ? 1 : 0];
            const std::string& name = words[precision ? 2 : 1];
            if (name.empty())
                continue;
            // The index advances only when a parameter is added. For float _A, mat3 _B and
            // sampler2D _C, _A gets 0, _B is skipped without using a number and _C gets 1. The
            // component count comes from the digit in the type, so vec3 gives 3.
            if (type == "float" || (type.size() == 4 && type.compare(0, 3, "vec") == 0))
                params.AddVectorParam(index++, 0, type == "float" ? 1 : type[3] - '0', name.c_str(), -1,
                                      output.m_PropertyUsage);
            else if (type == "mat4")
                params.AddMatrixParam(index++, 0, name.c_str(), 4, 4, -1, output.m_PropertyUsage);
            else if (type == "sampler2D" || type == "samplerCube")
                params.AddTextureParam(index++, -1, name.c_str(), type == "sampler2D" ? kTexDim2D : kTexDimCUBE,
                                       output.m_PropertyUsage);
        }
    }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
} // namespace

GpuProgram* RecordingGfxDevice::CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output)
{
    const std::string text(source.c_str());
    const bool es3 = GetRenderer() == kGfxRendererOpenGLES30;
    const char* prefix = es3 ? "!!GLES3" : "!!GLES";
    // "!!GLES3" also begins with "!!GLES", so a device other than ES 3.0 has to rule out the
    // longer prefix explicitly. Text with another prefix, and any text on Metal, goes to the base
    // class; otherwise the prefix is stripped before the text is scanned.
    const bool ours = text.compare(0, std::strlen(prefix), prefix) == 0 && (es3 || text.compare(0, 7, "!!GLES3") != 0);
    Record("CreateGpuProgram", Args(int(source.size())));
    if (!ours || GetRenderer() == kGfxRendererMetal)
        return GfxThreadableDevice::CreateGpuProgram(source, output);
    return new RecordedGpuProgram(text.substr(std::strlen(prefix)), output);
}

void RecordingGfxDevice::DestroySubProgram(GpuProgramFogVariants* subprogram)
{
    Record("DestroySubProgram", Args(static_cast<const void*>(subprogram)));
}

// Resets the lights from startLight up to 7: a start of 2 clears six lights, a start of 8 or more
// none. The start must not be negative. Adding i to the first constant requires the light
// constants to be numbered consecutively. A light that is off is black with position (0, 0, 1, 0).
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_DisableLights>, int startLight)
{
    for (int i = startLight; i < 8; ++i)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + i, 0, 0, 0, 0);
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + i, 0, 0, 1, 0);
    }
}

void RecordingGfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    Record("SetLight", Args(light, data.type));
    // Out-of-range lights stay visible in the record but must not reach the parameter setup, which
    // has room for lights 0 to 7.
    if (light < 0 || light >= 8)
        return;
    SetupVertexLightParams(light, data);
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_SetAmbient>, const float ambient[4])
{
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
}

VBO* RecordingGfxDevice::CreateVBO()
{
    Record("CreateVBO", "");
    VBO* vbo = new RecordingVBO(*this);
    // Linking lets the base device reach the buffer when it recreates its VBOs; DeleteVBO has to
    // unlink before freeing, or the device would be left with a dangling pointer.
    LinkVBO(vbo);
    return vbo;
}

void RecordingGfxDevice::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO", "");
    if (vbo)
        UnlinkVBO(vbo);
    delete vbo;
}

// Created on first use and shared by all callers until the device is destroyed, so a new GetChunk
// overwrites the chunk of the previous one.
DynamicVBO& RecordingGfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = new RecordingDynamicVBO(*this);
    return *m_DynamicVBO;
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                                 int depth, TextureDimension dim,
                                                                 RenderTextureFormat format, uint32_t createFlags)
{
    Record("CreateRenderColorSurface",
           Args(textureID, width, height, samples, depth, int(dim), int(format), createFlags));
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->flags = createFlags;
    surface->colorSurface = 1;
    // The device owns the surface from here on; the caller's handle is a plain pointer to it.
    // Depth, dimension and format are only in the record, not in the surface.
    m_Surfaces.push_back(surface);
    return surface;
}

RenderSurfaceHandle RecordingGfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                                 uint32_t createFlags)
{
    Record("CreateRenderDepthSurface", Args(textureID, width, height, samples, int(dim), int(depthFormat), createFlags));
    RenderSurfaceBase* surface = new RenderSurfaceBase();
    surface->textureID = textureID;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->flags = createFlags;
    m_Surfaces.push_back(surface);
    return surface;
}

void RecordingGfxDevice::DestroyRenderSurface(RenderSurfaceHandle& rs)
{
    Record("DestroyRenderSurface", Args(static_cast<const void*>(rs)));
    if (rs == nullptr)
        return;
    // Only surfaces in the device's list are deleted, so a foreign handle is not freed. The
    // caller's handle is nulled in both cases, while a null handle is merely recorded.
    auto it = std::find(m_Surfaces.begin(), m_Surfaces.end(), rs);
    if (it != m_Surfaces.end())
    {
        delete *it;
        m_Surfaces.erase(it);
    }
    rs = nullptr;
}

void RecordingGfxDevice::SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle,
                                          int mipLevel, int face)
{
    // Only the first colour handle is recorded. With a count of 0 the array is never read and may
    // be null.
    Record("SetRenderTargets", Args(count, static_cast<const void*>(count > 0 ? colorHandles[0] : nullptr),
                                    static_cast<const void*>(depthHandle), mipLevel, face));
    // All four slots are written each time, so targets from an earlier call cannot linger: a count
    // of 2 fills slots 0 and 1 and nulls 2 and 3.
    for (int i = 0; i < 4; ++i)
        m_ActiveColor[i] = i < count ? colorHandles[i] : nullptr;
    m_ActiveDepth = depthHandle;
}

void RecordingGfxDevice::ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle)
{
    Record("ResolveColorSurface", Args(static_cast<const void*>(srcHandle), static_cast<const void*>(dstHandle)));
}

void RecordingGfxDevice::DiscardContents(RenderSurfaceHandle& rs)
{
    Record("DiscardContents", Args(static_cast<const void*>(rs)));
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData,
                                         int srcSize, int width, int height, TextureFormat format, int mipCount,
                                         uint32_t uploadFlags, int skipMipLevels, int usageMode, int colorSpace)
{
    Record("UploadTexture2D", Args(texture, int(dimension), srcSize, width, height, int(format), mipCount, uploadFlags,
                                   skipMipLevels, usageMode, colorSpace));
    UploadedTexture uploaded;
    uploaded.width = width;
    uploaded.height = height;
    uploaded.dim = dimension;
    // The bytes are copied, so the caller may free its data after the call and tests can still
    // read it through FindTexture. Without source data the entry keeps its size but has no bytes.
    if (srcData && srcSize > 0)
        uploaded.data.assign(srcData, srcData + srcSize);
    for (auto& entry : m_Textures)
        if (entry.first == texture)
        {
            entry.second = uploaded;
            return;
        }
    m_Textures.emplace_back(texture, uploaded);
    // Reached only on the first upload of an id, since a repeated upload replaces the entry above
    // and returns. There is no driver object, so the id's own number is registered as the native
    // texture.
    TextureIdMap::UpdateTexture(texture, intptr_t(texture.m_ID));
}

// Only recorded: the bytes kept by UploadTexture2D do not change, so a partial update has to be
// checked through the call list.
void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t*, int srcSize, int mipLevel, int x,
                                                int y, int width, int height, TextureFormat format, int colorSpace)
{
    Record("UploadTextureSubData2D", Args(texture, srcSize, mipLevel, x, y, width, height, int(format), colorSpace));
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t*, int srcSize, int faceDataSize, int size,
                                           TextureFormat format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    Record("UploadTextureCube",
           Args(texture, srcSize, faceDataSize, size, int(format), mipCount, uploadFlags, colorSpace));
    UploadedTexture uploaded;
    // A cube has square faces, so one size serves as both width and height. Its pixels are not
    // kept.
    uploaded.width = uploaded.height = size;
    uploaded.dim = kTexDimCUBE;
    m_Textures.emplace_back(texture, uploaded);
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t*, int srcSize, int width, int height,
                                         int depth, TextureFormat format, int mipCount, uint32_t uploadFlags)
{
    Record("UploadTexture3D", Args(texture, srcSize, width, height, depth, int(format), mipCount, uploadFlags));
    UploadedTexture uploaded;
    uploaded.width = width;
    uploaded.height = height;
    uploaded.depth = depth;
    uploaded.dim = kTexDim3D;
    m_Textures.emplace_back(texture, uploaded);
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_DeleteTexture>, TextureID texture)
{
    m_Textures.erase(std::remove_if(m_Textures.begin(), m_Textures.end(),
                                    [&](const auto& entry) { return entry.first == texture; }),
                     m_Textures.end());
    // Clears the units that still hold the texture, so that none of them names an id that no
    // longer exists.
    for (TextureUnit& unit : m_TextureUnits)
        if (unit.texture == texture)
            unit = TextureUnit();
    TextureIdMap::RemoveTexture(texture);
}

void RecordingGfxDevice::PresentFrame()
{
    Record("PresentFrame", "");
}

// Stores a copy of the current vertex, so normal, colour and texture coordinates must be set
// before the position. They persist, and a vertex that sets only its position inherits the rest
// from the one before.
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_ImmediateVertex>, float x, float y, float z)
{
    m_Current.vertex[0] = x;
    m_Current.vertex[1] = y;
    m_Current.vertex[2] = z;
    m_Immediate.push_back(m_Current);
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_ImmediateNormal>, float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_ImmediateColor>, float r, float g, float b, float a)
{
    // Clamps, scales and rounds to the nearest byte: 0.5 becomes 128. Red sits in the lowest byte,
    // so (1, 0.5, 0, 1) packs to 0xFF0080FF. The unsigned result matters, because shifting alpha
    // left by 24 would overflow a signed int.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    m_Current.color = byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_ImmediateTexCoordAll>, float x, float y, float z)
{
    for (auto& uv : m_Current.texCoords)
    {
        uv[0] = x;
        uv[1] = y;
        uv[2] = z;
    }
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_ImmediateTexCoord>, int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= 8)
    {
        ZANTH_LOG_ERROR("Invalid unit for texcoord");
        return;
    }
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

// Drops vertices left over from earlier calls, but leaves the current normal, colour and texture
// coordinates as they were.
void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_ImmediateBegin>, GfxPrimitiveType type)
{
    m_ImmediateMode = type;
    m_Immediate.clear();
}

void RecordingGfxDevice::Keep(GfxValueCall<kGfxCmd_ImmediateEnd>)
{
    BeforeDrawCall(true);
    // The finished vertices are copied before the working list is emptied, so they stay readable
    // until the next end call replaces them. Ending without vertices leaves an empty list.
    m_LastImmediate = m_Immediate;
    m_Immediate.clear();
}

bool RecordingGfxDevice::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    Record("CaptureScreenshot", Args(left, bottom, width, height));
    // Fills the image with zeros, four bytes per pixel, so the buffer must hold width times height
    // times 4 bytes. Widening to size_t before multiplying avoids int overflow on large sizes.
    // With no buffer or an empty area the call still succeeds.
    if (rgba32 && width > 0 && height > 0)
        std::memset(rgba32, 0, size_t(width) * size_t(height) * 4);
    return true;
}

bool RecordingGfxDevice::ReadbackImage(ImageReference&, int left, int bottom, int width, int height, int destX,
                                       int destY)
{
    Record("ReadbackImage", Args(left, bottom, width, height, destX, destY));
    return true;
}

void RecordingGfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                               int width, int height)
{
    Record("GrabIntoRenderTexture",
           Args(static_cast<const void*>(color), static_cast<const void*>(depth), x, y, width, height));
}

void RecordingGfxDevice::BeforeDrawCall(bool immediateMode)
{
    Record("BeforeDrawCall", Args(immediateMode));
}

// Not recorded; the mode only feeds the queries below. Modes 2 and 3 need the position, modes 1, 4
// and 5 the normal, and other values need neither. An invalid unit is ignored here and answers
// false there.
void RecordingGfxDevice::SetTexGenMode(int unit, int texGen)
{
    if (unit >= 0 && unit < 8)
        m_TexGen[unit] = texGen;
}

bool RecordingGfxDevice::IsPositionRequiredForTexGen(int unit) const
{
    return unit >= 0 && unit < 8 && (m_TexGen[unit] == 2 || m_TexGen[unit] == 3);
}

bool RecordingGfxDevice::IsNormalRequiredForTexGen(int unit) const
{
    return unit >= 0 && unit < 8 && (m_TexGen[unit] == 1 || m_TexGen[unit] == 4 || m_TexGen[unit] == 5);
}

bool RecordingGfxDevice::IsPositionRequiredForTexGenAny() const
{
    for (int unit = 0; unit < 8; ++unit)
        if (IsPositionRequiredForTexGen(unit))
            return true;
    return false;
}

bool RecordingGfxDevice::IsNormalRequiredForTexGenAny() const
{
    for (int unit = 0; unit < 8; ++unit)
        if (IsNormalRequiredForTexGen(unit))
            return true;
    return false;
}

// State is invalidated last, after buffers and resources have been rebuilt, so that no binding
// from before the reload is taken as current and SetBlendState does not filter out the first call
// afterwards.
void RecordingGfxDevice::ReloadResources()
{
    Record("ReloadResources", "");
    RecreateAllVBOs();
    ReloadGraphicsResources(7);
    InvalidateState();
}

void RecordingGfxDevice::SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners,
                                                       const TexEnvData*, const float (*)[4])
{
    Record("SetTextureCombinersThreadable", Args(static_cast<const void*>(textureCombiners)));
}

void RecordingGfxDevice::SetShadersThreadable(int zero, GpuProgram* programs[kShaderTypeCount],
                                              const GpuProgramParameters* params[kShaderTypeCount],
                                              const uint8_t* paramsBuffer[kShaderTypeCount])
{
    std::string args = Args(zero);
    // Adds three pointers per shader type to the argument text, after the leading number, and
    // notes which types have a program. IsShaderActive answers from these flags, so a null program
    // switches its type off.
    for (int i = 0; i < kShaderTypeCount; ++i)
    {
        m_ShaderActive[i] = programs[i] != nullptr;
        Format(args, static_cast<const void*>(programs[i]));
        Format(args, static_cast<const void*>(params[i]));
        Format(args, static_cast<const void*>(paramsBuffer[i]));
    }
    Record("SetShadersThreadable", args);
}

void RecordingGfxDevice::CreateShaderParameters(GpuProgramFogVariants* program, FogMode fogMode)
{
    Record("CreateShaderParameters", Args(static_cast<const void*>(program), int(fogMode)));
}
