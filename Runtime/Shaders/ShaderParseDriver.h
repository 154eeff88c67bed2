#pragma once

#include <cstddef>

class ShaderParseErrors;
struct ParserShader;
struct ParserState;

// Renderer numbers that sub-program headers name.
enum ShaderRenderer
{
    kShaderRendererOpenGL = 0,
    kShaderRendererD3D9 = 1,
    kShaderRendererD3D11 = 2,
    kShaderRendererPS3 = 3,
    kShaderRendererXbox360 = 6,
    kShaderRendererGLES20 = 8,
    kShaderRendererFlash = 9,
    kShaderRendererGLES20Desktop = 10,
    kShaderRendererGLES30 = 11,
    kShaderRendererPSP2 = 12,
    kShaderRendererPS4 = 13,
    kShaderRendererXboxOne = 14,
    kShaderRendererMetal = 16,
};

// Parses a shader text (a leading UTF-8 byte-order mark is skipped) for a renderer; reports go to errors.
// Returns the owned parse tree (free it with DestroyParserShader), or null when the parse failed.
ParserShader* ParseShaderTextToTree(const char* text, size_t length, int renderer, ShaderParseErrors& errors);

// True when a sub-program's API text is given, the renderer has a name and the text does not contain it.
bool IsSubProgramExcluded(int renderer, const char* api);

// Resets a state to the defaults every Category, SubShader and Pass starts from (fog from the global
// fog properties "zanth_FogStart", "zanth_FogEnd", "zanth_FogDensity" and "zanth_FogColor").
void InitDefaultParserState(ParserState& state);
