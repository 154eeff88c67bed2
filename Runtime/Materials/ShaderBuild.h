#pragma once

#include <cstddef>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/ShaderDependencies.h"
#include "Runtime/Shaders/ParsedProgramRecord.h"

class GpuProgramFogVariants;
class Shader;
class ShaderParseErrors;
struct ParsedShader;
struct ParserShader;
namespace Prismol
{
class Program;
}

// Builds the runtime shader of one shader text for a renderer: parses it (the parse tree is handed out
// in outTree, also when the build fails; the caller destroys it), builds subshaders, passes and programs,
// appends the fallback's subshaders and drops what cannot run. Null on parse errors or when no subshader
// is left (warned "No subshaders can run on this graphics card" unless the text says Fallback Off). When
// onlyListed is false the dependency list is emptied and every shader found by name is added to it.
ParsedShader* ParseShader(const char* text, size_t length, ShaderDependencies& dependencies, bool onlyListed,
                          ParserShader** outTree, ShaderParseErrors& errors, int renderer, Shader* shader);

// The shader a fallback, UsePass or dependency names, parsed before it is handed out: with onlyListed
// from the dependency list (names and their renamed forms), else from the shader mapper, adding it to the
// list. The name of the shader being built stays current.
Shader* FindShaderForBuild(const EngineString& name, ShaderDependencies& dependencies, bool onlyListed);

// One program slot of a pass: its sub-programs compiled where the device takes their kind (variants
// needing native shadow maps only where the device has them), one keyword combination after another, a
// valid variant preferred over failed ones of the same combination. The caller holds the reference.
Prismol::Program* BuildProgram(const ParserSubProgramList& subPrograms, int slot, int gpuProgramID,
                               ShaderParseErrors& errors, PassDependencies& dependencies);
// One compiled variant with its channel bindings (VERTEX to Vertex when none) and parameter bindings.
GpuProgramFogVariants* BuildProgramVariant(const ParserSubProgram& subProgram, ShaderParseErrors& errors,
                                           PassDependencies& dependencies);
