#pragma once

#include <cstdint>
#include <string>

#include "Foundation/Strings/EngineString.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class CreateGpuProgramOutput;
class GpuProgramParameters;

enum { kGpuProgramMetal = 16 };

// One stage of a Metal program: the function of its entry point and its fog variants, made on first use
// by patching the text (user programs) or absent (generated fixed-function programs).
class GpuProgramMetal : public GpuProgram
{
public:
    explicit GpuProgramMetal(int stage);
    ~GpuProgramMetal() override;

    // Writes the packed values into the stage's section of the current constant block and binds the
    // program's textures.
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    // Stores a "metal_vs"/"metal_fs" text and compiles it from its tenth character.
    void SetSource(const EngineString& text);
    // The function for a fog mode: the variant, built on first use; the fog-free one when it fails.
    MTLRef<MTLFunction> GetFunctionForFog(int fogMode);
    MTLRef<MTLFunction> BuildFogVariant(int fogMode);

    int GetStage() const { return m_Stage; }
    uint32_t GetFogFailureMask() const { return m_FogFailures; }
    bool LoadFunction(const std::string& source, const char* entry, int slot);
    bool GetEntryPoint(const MTLRef<MTLLibrary>& library, const char* entry, int slot);

private:
    MTLRef<MTLFunction> m_Functions[4];
    int m_Stage;
    EngineString m_Text;
    uint32_t m_FogFailures = 0;
};

// A user program from its text (never null: a failed compile leaves it unsupported). Its parameters
// (the uniform structure's members, textures) and channel bindings are read from the text when the
// output is given.
GpuProgramMetal* CreateGpuProgramMetal(const EngineString& text, CreateGpuProgramOutput* output = nullptr);
// A generated program from source or a library; null on failure.
GpuProgramMetal* CreateGpuProgramMetalFromSource(int stage, const std::string& source, const char* entry);
GpuProgramMetal* CreateGpuProgramMetalFromLibrary(int stage, const MTLRef<MTLLibrary>& library, const char* entry);
// Compiles with the device; errors print their description, reason and the source. Warnings keep the
// library.
MTLRef<MTLLibrary> CompileMetalLibrary(const std::string& source);

// The fog patches of translated texts; false (the copy is discarded) when an anchor is missing.
bool PatchMetalVertexShaderFog(std::string& text, int fogMode);
bool PatchMetalFragmentShaderFog(std::string& text);

// Writes the values of the first constant buffer: from the packed buffer (cursor advanced past them) or,
// with a null cursor, from the built-in values of the device (generated programs).
void WriteMetalProgramValues(const GpuProgramParameters& params, uint8_t* destination, const uint8_t** cursor);
// One value of c floats at an offset, converted to the parameter's type (0 float, 1 int, 2 bool, 3 half,
// 4 short; others as int).
void WriteMetalConstant(uint8_t* destination, int type, int offset, int count, const float* values);
