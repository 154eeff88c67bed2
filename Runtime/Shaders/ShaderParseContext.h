#pragma once

#include "Foundation/Strings/EngineString.h"
#include "Runtime/Shaders/ParsedProgramRecord.h"

class ShaderParseErrors;
class TokenStringArena;
struct ParserShader;

// The working state of the one shader parse in progress, shared by the lexer, the parser's actions and
// the driver that sets it up. Parsing runs on one thread, one text at a time.
struct ShaderParseContext
{
    ShaderParseErrors* errors = nullptr;   // where errors and warnings go
    TokenStringArena* strings = nullptr;   // owns the token strings
    ParserShader* shader = nullptr;        // the root being filled
    int renderer = 0;                      // renderer number sub-program headers are matched against
    EngineString shaderName;               // the shader's name once it is read
    ParserProgramSlots programSlots;       // of the pass being parsed
    bool skipSubProgram = false;           // set while a sub-program for another renderer is read
};

// The process-wide parse context.
ShaderParseContext& GetShaderParseContext();
