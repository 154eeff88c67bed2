/*
 * Acts as a graphics device that draws nothing: it logs calls as text and keeps the state they
 * set. A Value command runs through RecordAndKeep, which logs it first and then passes the same
 * arguments to a Keep overload picked by the command's tag type. The getters read the members that
 * those overloads write, so a test can check either the log or the resulting state. The log and
 * the state are separate, and clearing the first leaves the second as it was.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCommandList.h"
#include "Runtime/GfxDevice/GfxStateTable.h"

// A device for tests of everything above the device layer: it implements the whole interface, keeps
// the state it is given and records every call with its arguments. Tests of the real devices use its
// record as the reference of what should have been called.
class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    // Names of calls made on buffer objects carry a prefix, as in "DynamicVBO::GetChunk", so they
    // share one log with the device's own calls and their relative order can be tested.
    struct Call
    {
        std::string name;
        // %g keeps six significant digits: 0.1234567 is logged as 0.123457. Floats that differ
        // further down look equal here and have to be compared through the kept state.
        std::string args; // arguments formatted with %g / %d, separated by ", "
    };

    // Records as the kind given (programs are created as for that kind).
    explicit RecordingGfxDevice(GfxDeviceRenderer kind = kGfxRendererOpenGLES30);
    ~RecordingGfxDevice() override;

    // The calls so far, oldest first; names only; the calls of one name; forgetting them.
    const std::vector<Call>& GetCalls() const { return m_Calls; }
    std::vector<std::string> GetCallNames() const;
    // Returns copies, so the result outlives ClearCalls and later recording. The overload without
    // a name returns the live vector instead, whose elements may move as soon as another call is
    // recorded.
    std::vector<Call> GetCalls(const std::string& name) const;
    size_t CountCalls(const std::string& name) const;
    // Drops the log and nothing else: bound states, matrices, texture units and uploads stay.
    // Tests use it to leave setup calls out of a later count.
    void ClearCalls() { m_Calls.clear(); }
    // The whole record as "Name(args)" lines.
    std::string Dump() const;

    // Kept state.
    const DeviceBlendState* GetBlendState() const { return m_BlendState; }
    float GetAlphaRef() const { return m_AlphaRef; }
    const DeviceDepthState* GetDepthState() const { return m_DepthState; }
    const DeviceStencilState* GetStencilState() const { return m_StencilState; }
    int GetStencilRef() const { return m_StencilRef; }
    const DeviceRasterState* GetRasterState() const { return m_RasterState; }
    size_t GetInternedStateCount() const;
    int GetNormalizationMode() const { return m_NormalizationMode; }
    bool GetBackface() const { return m_Backface; }
    // Points at the device's own four floats, so a later SetColor changes what an earlier result
    // shows. Copy the values to compare before and after.
    const float* GetColor() const { return m_Color; }
    struct TextureUnit
    {
        TextureID texture;
        TextureDimension dim = kTexDimNone;
        float bias = 0.0f;
    };
    // The index is not checked, so unit must be 0 to 7. The reference follows later changes to
    // that unit.
    const TextureUnit& GetTextureUnit(int unit) const { return m_TextureUnits[unit]; }
    // Immediate-mode vertices of the last ImmediateEnd.
    struct ImmediateVertexRecord
    {
        // This struct has no member initializers, so a plain local of this type starts with
        // indeterminate values; value-initialize it with braces, as m_Current does.
        float vertex[3];
        float normal[3];
        // One 32-bit value, while ImmediateColor takes four floats, so the exact floats can't be
        // read back from here.
        uint32_t color;
        float texCoords[8][3];
    };
    const std::vector<ImmediateVertexRecord>& GetLastImmediateVertices() const { return m_LastImmediate; }
    // One mode member serves both the open and the finished batch. Read it after ImmediateEnd,
    // together with the vertices; while a new batch is open it need not belong to the vertices
    // that GetLastImmediateVertices returns.
    GfxPrimitiveType GetLastImmediateMode() const { return m_ImmediateMode; }
    // Texture uploads received, by id (the bytes of mip 0 kept).
    struct UploadedTexture
    {
        int width = 0, height = 0, depth = 0;
        TextureDimension dim = kTexDimNone;
        std::vector<uint8_t> data;
    };
    // The result refers to a record held by this device, so use it before the next upload or
    // delete; see m_Textures.
    const UploadedTexture* FindTexture(TextureID id) const;
    // Chooses what IsValidState answers, so a test can play a device that has lost its state. It
    // starts out valid.
    void SetValidState(bool valid) { m_ValidState = valid; }
    // The bytes of the dynamic buffer's last chunk (empty before the first).
    std::vector<uint8_t> GetLastChunkVertices() const;

    // --- the interface ---
    // The command list's Value calls, each recorded as its command carries it and then kept by its
    // overload of Keep (below).
#define GFX_VALUE_ROW(name, ret, flow, client, params, ...) ret name params override;
    // Each row expands to one override declaration from its return type, name and parameters; the
    // remaining columns are ignored here. A command added to the list is thus declared without an
    // edit to this class, but it still needs a definition.
    GFX_DEVICE_VALUE_COMMANDS
#undef GFX_VALUE_ROW
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    bool GetWireframe() const override { return m_Wireframe; }
    void GetMatrix(float outMatrix[16]) const override;
    const float* GetWorldMatrix() const override { return m_World.m_Data; }
    // Defined out of line because, unlike the world and projection matrices, the view matrix has
    // no member in this class.
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_Projection.m_Data; }
    const float* GetDeviceProjectionMatrix() const override;
    void GetViewport(int outValues[4]) const override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int outValues[4]) const override;
    TextureCombinersHandle CreateTextureCombiners(int count, const TextureStageBinding* texEnvs,
                                                  const Prismol::PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override;
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const Prismol::PropertySheet* props) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(GpuProgramFogVariants* subprogram) override;
    // Program texts of this device's kind ("!!GLES3" on OpenGL ES 3, "!!GLES" on ES 2) become recorded
    // programs: "uniform" lines are reflected into the parameters in order (float and vecN vectors,
    // mat4 matrices, sampler2D and samplerCube textures), and a text holding "#error" fails to compile
    // with that line as its error. Other texts go to the program factory as on a real device.
    GpuProgram* CreateGpuProgram(const EngineString& source, CreateGpuProgramOutput& output) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    // GPU skinning is absent: creation returns null and the four calls after it do nothing. None
    // of the five is logged, so a test can't detect skinning requests through GetCalls.
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const BoneInfluence*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const float*) override {}
    RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                 TextureDimension dim, RenderTextureFormat format,
                                                 uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                 TextureDimension dim, DepthBufferFormat depthFormat,
                                                 uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& rs) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colorHandles, RenderSurfaceHandle depthHandle, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle srcHandle, RenderSurfaceHandle dstHandle) override;
    void DiscardContents(RenderSurfaceHandle& rs) override;
    // Not range checked: index must be 0 to 3, the size of m_ActiveColor. An entry that has not
    // been set is null.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override { return m_ActiveColor[index]; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* srcData, int srcSize, int width,
                         int height, TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                         int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* srcData, int srcSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* srcData, int srcSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* srcData, int srcSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, uint32_t uploadFlags) override;
    bool HandlesFrameStatsReset() const override { return false; }
    void PresentFrame() override;
    bool IsValidState() override { return m_ValidState; }
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAny() const override;
    bool IsNormalRequiredForTexGenAny() const override;
    void ReloadResources() override;
    intptr_t GetNativeTextureID(TextureID id) override { return QueryNativeTextureID(id); }
    // Says yes to every mode, so code that asks first never takes its path for unsupported modes
    // on this device.
    bool IsCombineModeSupported(unsigned) override { return true; }
    void SetTextureCombinersThreadable(TextureCombinersHandle textureCombiners, const TexEnvData* texEnvData,
                                       const float (*texColors)[4]) override;
    // Each of the three arrays has one entry per shader type, and the same index refers to the
    // same stage in all of them.
    void SetShadersThreadable(int zero, GpuProgram* programs[kShaderTypeCount],
                              const GpuProgramParameters* params[kShaderTypeCount],
                              const uint8_t* paramsBuffer[kShaderTypeCount]) override;
    void CreateShaderParameters(GpuProgramFogVariants* program, FogMode fogMode) override;

    // Sets the texgen mode a unit reports through the IsXRequiredForTexGen queries.
    void SetTexGenMode(int unit, int texGen);
    // Records a call (used by the recording buffers too).
    void Record(const char* name, const std::string& args);

private:
    // Records a Value call, then keeps what it sets.
    template<GfxCommand command, class... A>
    typename GfxCommandTraits<command>::Result RecordAndKeep(GfxValueCall<command> call, const A&... args);
    // What a Value call keeps: nothing (RecordingGfxDevice.cpp) but for the overloads here and what every
    // device keeps.
    template<GfxCommand command, class... A>
    typename GfxCommandTraits<command>::Result Keep(GfxValueCall<command>, const A&...);
    // Overload resolution prefers a non-template Keep to the template only when the arguments fit
    // equally well. An argument that needs a conversion, such as a double for a float parameter,
    // makes the template the better match, and the call is then logged but its state is silently
    // not kept. Parameter types here must therefore follow those of the command.
    GFX_VALUE_CALLS_KEPT_BY_THE_BASE(Keep)
    void Keep(GfxValueCall<kGfxCmd_RunNativeRenderCallbacks>, int eventID)
    {
        // The class name in front bypasses virtual dispatch. Without it the call would enter this
        // class's override, which records and then keeps, and would recurse without end.
        GfxDevice::RunNativeRenderCallbacks(eventID);
    }
    void Keep(GfxValueCall<kGfxCmd_InvalidateState>);
    void Keep(GfxValueCall<kGfxCmd_SetSRGBWrite>, bool enable) { m_SRGBWrite = enable; }
    void Keep(GfxValueCall<kGfxCmd_SetUserBackfaceMode>, bool enable) { m_UserBackface = enable; }
    void Keep(GfxValueCall<kGfxCmd_SetWireframe>, bool wire) { m_Wireframe = wire; }
    // An array parameter is really a pointer, so the 16 is the caller's promise and the compiler
    // does not check it. The matrix members hold their values themselves.
    void Keep(GfxValueCall<kGfxCmd_SetWorldMatrix>, const float matrix[16]);
    void Keep(GfxValueCall<kGfxCmd_SetViewMatrix>, const float matrix[16]);
    void Keep(GfxValueCall<kGfxCmd_SetProjectionMatrix>, const float matrix[16]);
    void Keep(GfxValueCall<kGfxCmd_SetNormalizationBackface>, int mode, bool backface);
    void Keep(GfxValueCall<kGfxCmd_SetMaterial>, const float ambient[4], const float diffuse[4],
              const float specular[4], const float emissive[4], float shininess);
    void Keep(GfxValueCall<kGfxCmd_SetColor>, const float color[4]);
    void Keep(GfxValueCall<kGfxCmd_SetViewport>, int x, int y, int width, int height);
    void Keep(GfxValueCall<kGfxCmd_SetScissorRect>, int x, int y, int width, int height);
    // Clears just the flag; the last rectangle stays in m_Scissor.
    void Keep(GfxValueCall<kGfxCmd_DisableScissor>) { m_ScissorEnabled = false; }
    // A kept unit has room for the texture, dimension and bias. Shader type and sampler unit have
    // no place in TextureUnit, so check those in the log.
    void Keep(GfxValueCall<kGfxCmd_SetTexture>, ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
              TextureDimension dim, float bias);
    void Keep(GfxValueCall<kGfxCmd_DisableLights>, int startLight);
    void Keep(GfxValueCall<kGfxCmd_SetAmbient>, const float ambient[4]);
    void Keep(GfxValueCall<kGfxCmd_EnableFog>, const GfxFogParams& fog) { m_FogParams = fog; }
    // Changes the mode alone. The other fog parameters keep the values of the last EnableFog.
    void Keep(GfxValueCall<kGfxCmd_DisableFog>) { m_FogParams.mode = kFogDisabled; }
    void Keep(GfxValueCall<kGfxCmd_DeleteTexture>, TextureID texture);
    // A flag and not a depth: after two BeginFrame calls a single EndFrame already ends the frame.
    void Keep(GfxValueCall<kGfxCmd_BeginFrame>) { m_InsideFrame = true; }
    void Keep(GfxValueCall<kGfxCmd_EndFrame>) { m_InsideFrame = false; }
    void Keep(GfxValueCall<kGfxCmd_ImmediateVertex>, float x, float y, float z);
    void Keep(GfxValueCall<kGfxCmd_ImmediateNormal>, float x, float y, float z);
    void Keep(GfxValueCall<kGfxCmd_ImmediateColor>, float r, float g, float b, float a);
    void Keep(GfxValueCall<kGfxCmd_ImmediateTexCoordAll>, float x, float y, float z);
    void Keep(GfxValueCall<kGfxCmd_ImmediateTexCoord>, int unit, float x, float y, float z);
    void Keep(GfxValueCall<kGfxCmd_ImmediateBegin>, GfxPrimitiveType type);
    void Keep(GfxValueCall<kGfxCmd_ImmediateEnd>);

    std::vector<Call> m_Calls;
    GfxStateTable<GfxBlendState, DeviceBlendState> m_BlendStates;
    GfxStateTable<GfxDepthState, DeviceDepthState> m_DepthStates;
    GfxStateTable<GfxStencilState, DeviceStencilState> m_StencilStates;
    GfxStateTable<GfxRasterState, DeviceRasterState> m_RasterStates;
    const DeviceBlendState* m_BlendState = nullptr;
    // Starts at -1 instead of 0, as m_StencilRef does, so a reference of 0 that was really set can
    // be told from the initial value.
    float m_AlphaRef = -1.0f;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    int m_StencilRef = -1;
    const DeviceRasterState* m_RasterState = nullptr;
    bool m_SRGBWrite = false;
    bool m_UserBackface = false;
    bool m_Wireframe = false;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
    Matrix4x4f m_DeviceProjection;
    int m_NormalizationMode = 0;
    bool m_Backface = false;
    float m_Color[4] = {1, 1, 1, 1};
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    // Eight units, matching m_TexGen and the texCoords of ImmediateVertexRecord. Change the three
    // sizes together, or an index that fits one array will run past another.
    TextureUnit m_TextureUnits[8];
    int m_TexGen[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool m_ValidState = true;
    // The empty braces make every entry false, whatever the number of shader types.
    bool m_ShaderActive[kShaderTypeCount] = {};
    // Room for four colour targets, so a count given to SetRenderTargets has to stay within that.
    RenderSurfaceHandle m_ActiveColor[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    // Raw pointers: destroying or clearing the vector frees none of the surfaces, so releasing
    // them takes explicit code.
    std::vector<RenderSurfaceBase*> m_Surfaces;
    // Records are held by value, so adding or removing an entry can move the others and leave a
    // pointer from FindTexture dangling.
    std::vector<std::pair<TextureID, UploadedTexture>> m_Textures;
    // Starts null, while GetDynamicVBO returns a reference, so the buffer has to exist before that
    // call returns.
    DynamicVBO* m_DynamicVBO = nullptr;
    GfxPrimitiveType m_ImmediateMode = kPrimitiveTriangles;
    std::vector<ImmediateVertexRecord> m_Immediate;
    // Separate from m_Immediate so that the vertices of a finished batch remain readable while the
    // next one is being collected.
    std::vector<ImmediateVertexRecord> m_LastImmediate;
    // The braces zero the whole record, so attributes that a test never sets have a defined value.
    ImmediateVertexRecord m_Current{};
};
