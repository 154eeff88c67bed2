#include "Runtime/Shaders/ParsedProgramRecord.h"

#include "Foundation/Memory/MemoryManager.h"

namespace
{
ParsedProgramParam MakeParam(const char* name, int a, int b, int c)
{
    ParsedProgramParam param;
    param.name = name ? name : "";
    param.values[0] = a;
    param.values[1] = b;
    param.values[2] = c;
    return param;
}
}

ParsedProgramRecord::ParsedProgramRecord()
{
    vectorParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}

void ParsedProgramRecord::AddNameValue(int value, const char* name)
{
    bufferParams.push_back(ParsedProgramNameValue{EngineString(name ? name : ""), value});
}

void ParserProgramSlots::Destroy()
{
    for (ParserSubProgramList*& slot : slots)
    {
        DestroyProgramSlot(slot);
        slot = nullptr;
    }
}

ParserSubProgram* CreateParserSubProgram()
{
    return ZANTH_NEW(ParserSubProgram, kMemNewDelete)();
}

void DestroyParserSubProgram(ParserSubProgram* program)
{
    ZANTH_DELETE(program, kMemNewDelete);
}

void DestroyProgramSlot(ParserSubProgramList* list)
{
    if (list == nullptr)
        return;
    for (ParserSubProgram* program : *list)
        DestroyParserSubProgram(program);
    ZANTH_DELETE(list, kMemNewDelete);
}

void SetSubProgramKeywords(ParserSubProgram& program, const DynamicArray<EngineString>& names)
{
    program.keywords.Reset();
    for (const EngineString& name : names)
        program.keywords.Enable(ShaderKeywords::Create(name.c_str()));
}

void AddConstantBuffer(ParserSubProgram& program, const char* name, int size)
{
    ParsedProgramConstantBuffer& buffer = program.constantBuffers.emplace_back();
    buffer.name = name ? name : "";
    buffer.size = size;
}

void AddConstantBufferBind(ParserSubProgram& program, const char* name, int bindIndex)
{
    program.constantBufferBinds.push_back(ParsedProgramNameValue{EngineString(name ? name : ""), bindIndex});
}

void AddVectorBinding(ParserSubProgram& program, int type, int index, int count, const char* name)
{
    DynamicArray<ParsedProgramParam>& list =
        program.constantBuffers.empty() ? program.vectorParams : program.constantBuffers.back().vectorParams;
    list.push_back(MakeParam(name, type, index, count));
}

void AddMatrixBinding(ParserSubProgram& program, int type, int index, const char* name, int rows)
{
    DynamicArray<ParsedProgramParam>& list =
        program.constantBuffers.empty() ? program.matrixParams : program.constantBuffers.back().matrixParams;
    list.push_back(MakeParam(name, type, index, rows));
}

void AddTextureBinding(ParserSubProgram& program, int unit, const char* name, int dimension, int sampler)
{
    program.textureParams.push_back(MakeParam(name, unit, dimension, sampler));
}

bool IsTargetPointer64Bit(int buildTarget)
{
    return buildTarget == 19 || buildTarget == 22 || buildTarget == 24 || buildTarget == 25;
}
