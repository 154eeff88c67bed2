/*
 * Implements a device that remembers state and draws nothing. Value commands are expanded from the
 * shared command list into overrides that forward to Keep, where overload resolution picks either
 * a function that stores the arguments or the template that drops them. The getters then answer
 * from the stored members. State records come from intern tables owned by the device, while vertex
 * buffers are allocated per call and must be returned through DeleteVBO.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxStateTable.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Keeps the buffer's data as a buffered buffer does and draws nothing.
class NullVBO : public BufferedVBO
{
public:
    void UpdateVertexData(const VertexBufferData& buffer) override { BufferAllVertices(buffer); }
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ChannelBindings&, uint32_t, uint32_t, GfxPrimitiveType, uint32_t, uint32_t) override {}
    void DrawCustomIndexed(const ChannelBindings&, const uint16_t*, uint32_t, GfxPrimitiveType, uint32_t, uint32_t,
                           uint32_t) override {}
    bool IsVertexBufferLost() const override { return false; }
};

class NullDynamicVBO : public DynamicVBO
{
public:
    // Both outputs are nulled as well as returning false, so a caller never sees stale pointers.
    bool GetChunk(uint32_t, uint32_t, uint32_t, RenderMode, void** outVB, void** outIB) override
    {
        *outVB = nullptr;
        *outIB = nullptr;
        return false;
    }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const ChannelBindings&) override {}
};
} // namespace

// Interned like a real device's, so a pass that caches its states finds the same records again.
struct NullGfxDevice::States
{
    GfxStateTable<GfxBlendState, DeviceBlendState> blend;
    GfxStateTable<GfxDepthState, DeviceDepthState> depth;
    GfxStateTable<GfxStencilState, DeviceStencilState> stencil;
    GfxStateTable<GfxRasterState, DeviceRasterState> raster;
};

NullGfxDevice::NullGfxDevice() : m_States(new States())
{
    // The matrix members have no initialisers in the class, so a query before the first set would
    // otherwise read indeterminate values.
    std::memcpy(m_World, kIdentity, sizeof(m_World));
    std::memcpy(m_View, kIdentity, sizeof(m_View));
    std::memcpy(m_Projection, kIdentity, sizeof(m_Projection));
    std::memcpy(m_DeviceProjection, kIdentity, sizeof(m_DeviceProjection));
}

// Defined here because destroying the unique_ptr needs the complete States type, which the header
// only declares.
NullGfxDevice::~NullGfxDevice() = default;

const DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState& state) { return m_States->blend.Intern(state); }
const DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState& state) { return m_States->depth.Intern(state); }
const DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return m_States->stencil.Intern(state);
}
const DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return m_States->raster.Intern(state);
}

void NullGfxDevice::Keep(GfxValueCall<kGfxCmd_SetWorldMatrix>, const float matrix[16])
{
    std::memcpy(m_World, matrix, sizeof(m_World));
}

void NullGfxDevice::Keep(GfxValueCall<kGfxCmd_SetViewMatrix>, const float matrix[16])
{
    std::memcpy(m_View, matrix, sizeof(m_View));
    // Setting the view resets the world matrix, so a caller must set the view first and the world
    // after it.
    std::memcpy(m_World, kIdentity, sizeof(m_World));
}

void NullGfxDevice::Keep(GfxValueCall<kGfxCmd_SetProjectionMatrix>, const float matrix[16])
{
    std::memcpy(m_Projection, matrix, sizeof(m_Projection));
    // The device copy is converted in place, leaving m_Projection exactly as given. The invert
    // flag is read at this moment, so the stored result reflects its value at the time of the
    // call.
    std::memcpy(m_DeviceProjection, matrix, sizeof(m_DeviceProjection));
    CalculateDeviceProjectionMatrix(m_DeviceProjection, UsesOpenGLTextureCoords(), m_InvertProjectionMatrix);
}

void NullGfxDevice::GetMatrix(float outMatrix[16]) const
{
    Matrix4x4f worldView, world;
    std::memcpy(worldView.m_Data, m_View, sizeof(m_View));
    std::memcpy(world.m_Data, m_World, sizeof(m_World));
    // Combines view and world in a local, so the stored matrices stay unchanged.
    worldView *= world;
    std::memcpy(outMatrix, worldView.m_Data, sizeof(worldView.m_Data));
}

void NullGfxDevice::Keep(GfxValueCall<kGfxCmd_SetViewport>, int x, int y, int width, int height)
{
    m_Viewport[0] = x, m_Viewport[1] = y, m_Viewport[2] = width, m_Viewport[3] = height;
}

void NullGfxDevice::GetViewport(int outValues[4]) const { std::memcpy(outValues, m_Viewport, sizeof(m_Viewport)); }

void NullGfxDevice::Keep(GfxValueCall<kGfxCmd_SetScissorRect>, int x, int y, int width, int height)
{
    m_Scissor[0] = x, m_Scissor[1] = y, m_Scissor[2] = width, m_Scissor[3] = height;
    // Setting a rectangle also enables the scissor. Disabling clears only the flag: after setting
    // 10, 20, 300, 200 and disabling, GetScissorRect still returns those four numbers.
    m_ScissorEnabled = true;
}

void NullGfxDevice::GetScissorRect(int outValues[4]) const { std::memcpy(outValues, m_Scissor, sizeof(m_Scissor)); }

// Every other Value call does nothing (native render callbacks too: no native rendering happens).
template<GfxCommand command, class... A>
typename GfxCommandTraits<command>::Result NullGfxDevice::Keep(GfxValueCall<command>, const A&...)
{
    // Value-initialises the result, giving zero, false or null for plain types, and is also valid
    // when the result is void. A non-template Keep with an equally good match is preferred over
    // this one.
    return typename GfxCommandTraits<command>::Result();
}

#define GFX_VALUE_ROW(...) GFX_VALUE_ROW_THROUGH(NullGfxDevice, Keep, __VA_ARGS__)
GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW

VBO* NullGfxDevice::CreateVBO()
{
    VBO* vbo = new NullVBO();
    LinkVBO(vbo);
    return vbo;
}

void NullGfxDevice::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    // Undoes the LinkVBO made in CreateVBO, and must come before the delete while the object is
    // still alive.
    UnlinkVBO(vbo);
    delete vbo;
}

DynamicVBO& NullGfxDevice::GetDynamicVBO()
{
    // Created on first request and then reused, so the returned reference stays valid as long as
    // the device does.
    if (!m_DynamicVBO)
        m_DynamicVBO.reset(new NullDynamicVBO());
    return *m_DynamicVBO;
}

NullGfxDevice& GetNullGfxDevice()
{
    // A static pointer, unlike a static object, has no destructor run at exit. The language
    // guarantees a single initialisation even if first calls coincide.
    static NullGfxDevice* device = new NullGfxDevice();
    return *device;
}
