#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ParserState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GpuProgramFogVariants;
class RenderTexture;
class Shader;
class ShaderParseErrors;
struct GfxBlendState;
namespace Prismol
{
class ParserPass;
class ParserGrabPass;
class Program;
class PropertySheet;
} // namespace Prismol

// The properties a pass reads: the sorted plain ids and their byte total (vector 16, matrix 68, texture
// 80, buffer 4, fixed-function floats 4).
typedef GpuProgramPropertyUsage PassDependencies;

// Adds a plain property id (not -1, not built in) to a pass's dependencies and, when given, to the
// subshader's id list; the bytes count only the first time the pass meets the id.
void RegisterPassDependency(int id, int bytes, PassDependencies& dependencies, DynamicArray<int>* subShaderIDs);

// The render state of a normal pass and its programs. State values may name properties; they are read
// from the sheet a pass is applied with. Device state objects are kept per 32-bit key: key 0 against the
// global sheet, materials' keys precomputed, and per-draw keys when the state names an undeclared property.
class PassState
{
public:
    struct DeviceStates
    {
        uint32_t key;
        const DeviceBlendState* blend;
        const DeviceDepthState* depth;
        const DeviceRasterState* raster;
        const DeviceStencilState* stencil;
    };
    struct StencilSide
    {
        ParserValue compare{8.0f, -1}, pass, fail, zfail;
    };

    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    // Copies the parse state, registering the fixed-function properties it names, and makes key 0.
    void CreateFromParserState(const ParserState& state, DynamicArray<int>& subShaderIDs, PassDependencies& dependencies);
    // Makes the device states of a key against a sheet (nothing when the key has them already).
    void GetOrCreateDeviceStates(uint32_t key, const Prismol::PropertySheet* sheet);
    // The record of a key, or null.
    const DeviceStates* FindDeviceStates(uint32_t key) const;
    // Lists the properties the device states read; an id the defaults lack as a float makes every
    // draw hash the current values into its key. The ids join the shader's list.
    void CollectPropertyDependencies(const Prismol::PropertySheet& defaults, DynamicArray<int>& shaderIDs);
    // Stores a usable program in its slot (taking a reference); an unusable one fails the state. Returns
    // the flags of the program's variants.
    int InstallProgram(int slot, Prismol::Program* program, Shader* shader);
    void ReleasePrograms();
    // Whether the device blends as key 0 asks.
    bool IsBlendSupported() const;
    bool HasShadowVariants() const;
    bool HasProgram(int slot) const { return m_Programs[slot] != nullptr; }
    Prismol::Program* GetProgram(int slot) const { return m_Programs[slot]; }
    // The variant of each slot for the global keywords (the error shader's when the pass cannot run).
    void SelectProgramVariants(Shader* shader, GpuProgramFogVariants* out[kShaderTypeCount]) const;
    // Sets fog, programs, fixed-function colours and device states; returns the vertex variant's
    // channel bindings or null.
    const ChannelBindings* Apply(uint32_t key, const Prismol::PropertySheet* sheet, Shader* shader);

    // The device descriptions of the state against a sheet.
    GfxBlendState EvaluateBlend(const Prismol::PropertySheet* sheet) const;
    GfxDepthState EvaluateDepth(const Prismol::PropertySheet* sheet) const;
    GfxRasterState EvaluateRaster(const Prismol::PropertySheet* sheet) const;
    GfxStencilState EvaluateStencil(const Prismol::PropertySheet* sheet) const;

    bool IsProgramFailed() const { return m_ProgramFailed; }
    bool HashesPerDraw() const { return m_PerDrawKey; }
    const DynamicArray<int>& GetStateProperties() const { return m_StateProperties; }
    size_t GetDeviceStateCount() const { return m_DeviceStates.size(); }
    bool GetLighting() const { return m_Lighting; }
    int GetColorMaterialMode() const { return m_ColorMaterialMode; }

private:
    DynamicArray<DeviceStates> m_DeviceStates;
    ParserValue m_AlphaTestReference;
    ParserValue m_Shininess;
    ParserColor m_Color, m_Diffuse, m_Ambient, m_Specular, m_Emission;
    ParserValue m_StencilReference;
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;
    ParserValue m_FogStart, m_FogEnd{1.0f, -1}, m_FogDensity{1.0f, -1};
    ParserColor m_FogColor;
    int m_FogMode = 0;
    int m_ColorMaterialMode = 0;
    Prismol::Program* m_Programs[kShaderTypeCount] = {};
    bool m_ProgramFailed = false;
    DynamicArray<int> m_StateProperties;
    bool m_PerDrawKey = false;
    // Blend block.
    ParserValue m_BlendSource, m_BlendDestination, m_BlendSourceAlpha, m_BlendDestinationAlpha;
    ParserValue m_BlendOperation, m_BlendOperationAlpha, m_ColorMask, m_AlphaTestFunction, m_AlphaToMask;
    // Depth and raster blocks.
    ParserValue m_DepthWrite, m_DepthTest;
    ParserValue m_CullMode, m_OffsetUnits, m_OffsetFactor;
    // Stencil block.
    ParserValue m_StencilReadMask{255.0f, -1}, m_StencilWriteMask{255.0f, -1};
    StencilSide m_StencilSides[3]; // general, front, back
};

// One fixed-function texture stage of a pass.
struct ShaderTextureStage
{
    int textureProperty = -1;
    int matrixProperty = -1;
    uint32_t colorCombiner = 0x01010000;
    uint32_t alphaCombiner = 0x01050004;
    ParserColor constantColor;
    bool hasConstantColor = false;
};

// One pass of a subshader: a normal pass (render state, channel bindings, texture stages, programs) or a
// grab pass. Passes are shared between subshaders (UsePass, fallback copies) by reference count.
class Pass
{
public:
    enum Kind
    {
        kNormal = 0,
        kUsePlaceholder = 1,
        kGrab = 2,
    };

    explicit Pass(int kind);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // A normal pass from its parse node: state, bindings, tags, name, programs of each filled slot and stages.
    static Pass* CreateFromParserPass(const Prismol::ParserPass& node, ShaderParseErrors& errors,
                                      DynamicArray<int>& subShaderIDs, Shader* shader);
    static Pass* CreateGrabPass(const Prismol::ParserGrabPass& node);

    void Retain() { ++m_RefCount; }
    // The last release destroys the pass.
    void Release();
    int GetRefCount() const { return m_RefCount; }
    // Drops the programs and the texture combiners; the pass stays.
    void ReleaseDeviceResources();

    // Applies the pass with a material's state key and sheet. Returns the channel bindings to draw
    // with; null for a grab pass.
    const ChannelBindings* ApplyPass(uint32_t stateKey, const Prismol::PropertySheet* sheet, Shader* shader);
    // Whether the device can run the pass; reasons are printed on lines beginning "Unsupported: ".
    bool IsSupported(const Prismol::PropertySheet* sheet, const char* shaderName);
    int GetPassFlags(const Prismol::PropertySheet*) const { return m_Flags; }
    // 0 "ALWAYS" to 9 "SHADOWCOLLECTOR" from the LIGHTMODE tag; without the tag, the lighting flag.
    int GetLightMode() const;
    // The LIGHTMODE tag's value id, -1 without the tag.
    int GetLightModeTagValue() const;

    int GetKind() const { return m_Kind; }
    const EngineString& GetName() const { return m_Name; }
    PassState& GetState() { return m_State; }
    const PassState& GetState() const { return m_State; }
    const ParserTagMap& GetTags() const { return m_Tags; }
    const ChannelBindings& GetChannels() const { return m_Channels; }
    // Completes the channel bindings (the default rules when the pass declares none) and returns the
    // mask of the targets the pass reads.
    uint32_t GetChannels(const Prismol::PropertySheet* sheet);
    // The key of the values the pass's programs read for a keyword mask: the pass, the mask and every
    // slot's resolved parameter values for the current global keywords, hashed.
    uint32_t ComputeProgramParameterHash(const ShaderKeywordMask& keywords, const Prismol::PropertySheet* sheet) const;
    const std::vector<ShaderTextureStage>& GetStages() const { return m_Stages; }
    const PassDependencies& GetDependencies() const { return m_Dependencies; }
    int GetGrabTextureID() const { return m_GrabTextureID; }

    // After each camera has rendered: the grab textures go back to the temporary pool and the named
    // list empties, so each named grab happens at most once per camera.
    static void ReleaseGrabTextures();
    // Forgets the grab textures without returning them (the pool destroyed its textures, or shutdown).
    static void ResetGrabTextures();
    // The texture the default or a named grab last filled; null when none is held.
    static RenderTexture* GetGrabTexture(int nameID);

private:
    ~Pass();
    void ComputeDefaultChannelBindings(const Prismol::PropertySheet* sheet);
    void ApplyGrabPass();

    PassState m_State;
    ChannelBindings m_Channels;
    int m_Flags = 0;
    EngineString m_Name;
    int m_Kind;
    std::vector<ShaderTextureStage> m_Stages;
    TextureCombinersHandle m_Combiners = nullptr;
    ParserTagMap m_Tags;
    int m_GrabTextureID = -1;
    PassDependencies m_Dependencies;
    int m_RefCount = 1;
};


// Fixed-function state from property-bound values: the recording device stores the unresolved values
// with the sheet, any other device gets them resolved.
void ApplyBlendStateWithAlphaRef(const DeviceBlendState* state, const ParserValue& alphaRef, const Prismol::PropertySheet* sheet);
void ApplyMaterialColors(const ParserColor& ambient, const ParserColor& diffuse, const ParserColor& specular,
                         const ParserColor& emission, const ParserValue& shininess, const Prismol::PropertySheet* sheet);
void ApplyColor(const ParserColor& color, const Prismol::PropertySheet* sheet);
void ApplyFog(int mode, const ParserValue& start, const ParserValue& end, const ParserValue& density,
              const ParserColor& color, const Prismol::PropertySheet* sheet);
// A value pair or vector value read against a sheet.
float ResolveValue(const ParserValue& value, const Prismol::PropertySheet* sheet);
void ResolveColor(const ParserColor& color, const Prismol::PropertySheet* sheet, float out[4]);
