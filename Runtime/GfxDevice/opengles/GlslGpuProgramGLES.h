#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlslUniforms.h"

class ChannelBindings;
class ConstantBuffersGLES;
class GpuProgramParameters;
struct GfxFogParams;
struct TexEnvData;

// What applying a program needs of the device.
struct GlslApplyContext
{
    uint32_t* currentProgram;              // the device's glUseProgram cache
    const GfxFogParams* fog;
    ConstantBuffersGLES* constantBuffers;  // null on devices without uniform buffers
};

// A GLSL program of the OpenGL ES devices: one text holding both stages, compiled and linked with the
// engine's fixed attribute locations, and up to four linked variants, one per fog mode.
class GlslGpuProgramGLES : public GpuProgramGL
{
public:
    enum { kFogVariantCount = 4 };

    // Builds variant 0 (an empty text gives a supported program without GL objects).
    GlslGpuProgramGLES(const EngineString& text, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    // Splits, compiles and links variant 0.
    bool CreateFromText(const EngineString& text, ChannelBindings& channels);
    // Builds the fog variant on first use; the mode, or 0 when that variant cannot be built.
    int GetFogVariant(int fogMode, GpuProgramParameters& params, GpuProgramPropertyUsage* usage);
    // Binds the variant of the fog mode and uploads the packed values and textures. False without a program.
    bool ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer, const GlslApplyContext& context);
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    uint32_t GetGLProgram(int fogMode) const { return m_Programs[fogMode]; }
    const EngineString& GetVertexText() const { return m_VertexText; }
    UniformCache& GetUniformCache(int fogMode) { return m_Caches[fogMode]; }
    // The variant a draw with this fog mode uses (0 when that variant is not built).
    int GetAppliedFogVariant(int fogMode) const
    {
        return fogMode > 0 && fogMode < kFogVariantCount && m_Programs[fogMode] ? fogMode : 0;
    }
    bool IsFogVariantFailed(int fogMode) const { return m_FogFailed[fogMode]; }

private:
    uint32_t m_Programs[kFogVariantCount] = {};
    uint32_t m_VertexShaders[kFogVariantCount] = {};
    uint32_t m_FragmentShaders[kFogVariantCount] = {};
    int m_FogColorLocations[kFogVariantCount] = {-1, -1, -1, -1};
    int m_FogParamsLocations[kFogVariantCount] = {-1, -1, -1, -1};
    bool m_FogFailed[kFogVariantCount] = {};
    UniformCache m_Caches[kFogVariantCount];
    EngineString m_VertexText;

    friend bool CompileGLSLProgram(GlslGpuProgramGLES& program, int fogIndex, const EngineString& vertexText,
                                   const EngineString& fragmentText, ChannelBindings* channels);
};

// The block "#ifdef <name>" ... matching "#endif" of text; rest gets the text without it when given.
void ExtractShaderBlock(EngineString& block, const EngineString& name, const EngineString& text, EngineString* rest);
// Compiles and links variant fogIndex (binding attributes for variant 0, copying them for the others).
bool CompileGLSLProgram(GlslGpuProgramGLES& program, int fogIndex, const EngineString& vertexText,
                        const EngineString& fragmentText, ChannelBindings* channels);
// kind 0 vertex, 1 fragment.
bool CompileGLSLShader(uint32_t shader, int kind, const char* text);
// Reports an info log; kind 2 is a program.
void LogGLSLError(uint32_t object, int kind, const char* text);
// Binds the engine's attributes that the text mentions to their fixed locations.
bool BindVertexAttributes(const EngineString& vertexText, ChannelBindings& channels, uint32_t program);
void CopyAttributeBindings(uint32_t toProgram, uint32_t fromProgram);
// The fragment text with its float precision line after the leading directive lines.
EngineString InsertFragmentPrecision(const EngineString& fragmentText, bool highp);
// The 33-character cache file name of a program's texts.
EngineString GetProgramCacheFileName(const EngineString& vertexText, const EngineString& fragmentText);

// Creates the program for the program factory of the device interface.
GpuProgram* CreateGlslGpuProgramGLES(const EngineString& text, CreateGpuProgramOutput& output);
// The name of the shader being loaded, for messages (empty by default).
void SetGlslShaderNameForMessages(const char* name);
