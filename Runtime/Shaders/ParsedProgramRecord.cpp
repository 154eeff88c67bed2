/*
 * Builds and frees the records that hold the declarations of a pass's sub-programs. A record's
 * lists begin in storage inside the record, and the Add functions append to them in call order.
 * That order matters for vectors and matrices: they belong to the constant buffer added last, or
 * to the program itself while there is none. Records and slot lists are created and destroyed
 * through the parser node functions, so they come from the running parse's arena when one is set.
 */
#include "Runtime/Shaders/ParsedProgramRecord.h"

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Shaders/ParserNodeMemory.h"

namespace
{
// Builds the entry in place: the name is copied once.
void AppendParam(DynamicArray<ParsedProgramParam>& list, const char* name, int a, int b, int c)
{
    // A std::string must not be built from a null pointer, so a missing name is stored as an empty
    // one.
    list.emplace_back(ParserString(name ? name : ""), a, b, c);
}

void AppendNameValue(DynamicArray<ParsedProgramNameValue>& list, const char* name, int value)
{
    list.push_back(ParsedProgramNameValue{ParserString(name ? name : ""), value});
}
}

ParsedProgramRecord::ParsedProgramRecord()
{
    // Each count must match the size of its room in the header, as a larger one would let the list
    // write past it. The two rooms for the first constant buffer are handed out in
    // AddConstantBuffer, once that buffer exists.
    vectorParams.assign_external_room(vectorRoom.Begin(), 8);
    matrixParams.assign_external_room(matrixRoom.Begin(), 4);
    textureParams.assign_external_room(textureRoom.Begin(), 4);
    bufferParams.assign_external_room(bufferRoom.Begin(), 2);
    constantBuffers.assign_external_room(constantBufferRoom.Begin(), 2);
    constantBufferBinds.assign_external_room(constantBufferBindRoom.Begin(), 2);
}

void ParsedProgramRecord::AddNameValue(int value, const char* name)
{
    AppendNameValue(bufferParams, name, value);
}

void ParserProgramSlots::Destroy()
{
    // Taken by reference so that the null reaches the array; a second Destroy then finds nothing
    // to free.
    for (ParserSubProgramList*& slot : slots)
    {
        DestroyProgramSlot(slot);
        slot = nullptr;
    }
}

ParserSubProgram* CreateParserSubProgram()
{
    return NewParserNode<ParserSubProgram>(kMemNewDelete);
}

ParserSubProgramList* CreateProgramSlot()
{
    return NewParserNode<ParserSubProgramList>(kMemNewDelete);
}

void DestroyParserSubProgram(ParserSubProgram* program)
{
    DeleteParserNode(program, kMemNewDelete);
}

void DestroyProgramSlot(ParserSubProgramList* list)
{
    if (list == nullptr)
        return;
    // The list holds bare pointers, so the records have to go before the list that leads to them.
    for (ParserSubProgram* program : *list)
        DestroyParserSubProgram(program);
    DeleteParserNode(list, kMemNewDelete);
}

void SetSubProgramKeywords(ParserSubProgram& program, const DynamicArray<EngineString>& names)
{
    // Without the reset, a second call would add to the earlier keywords instead of replacing
    // them.
    program.keywords.Reset();
    for (const EngineString& name : names)
        program.keywords.Enable(ShaderKeywords::Create(name.c_str()));
}

void SetSubProgramKeywords(ParserSubProgram& program, const char* const* names, size_t count)
{
    program.keywords.Reset();
    for (size_t i = 0; i < count; ++i)
        program.keywords.Enable(ShaderKeywords::Create(names[i]));
}

void AddConstantBuffer(ParserSubProgram& program, const char* name, int size)
{
    ParsedProgramConstantBuffer& buffer = program.constantBuffers.emplace_back();
    buffer.name = name ? name : "";
    buffer.size = size;
    // A size of 1 after the append means this is the first buffer. Later ones get no room of the
    // record's, since both rooms are already taken.
    if (program.constantBuffers.size() == 1)
    {
        // The room stays with the record when the buffer list moves: the lists keep pointing at it.
        buffer.vectorParams.assign_external_room(program.firstBufferVectorRoom.Begin(), 4);
        buffer.matrixParams.assign_external_room(program.firstBufferMatrixRoom.Begin(), 4);
    }
}

void AddConstantBufferBind(ParserSubProgram& program, const char* name, int bindIndex)
{
    AppendNameValue(program.constantBufferBinds, name, bindIndex);
}

void AddVectorBinding(ParserSubProgram& program, int type, int index, int count, const char* name)
{
    // Vector A, then constant buffer B, then vector C leaves A with the program and puts C into B.
    DynamicArray<ParsedProgramParam>& list =
        program.constantBuffers.empty() ? program.vectorParams : program.constantBuffers.back().vectorParams;
    AppendParam(list, name, type, index, count);
}

void AddMatrixBinding(ParserSubProgram& program, int type, int index, const char* name, int rows)
{
    DynamicArray<ParsedProgramParam>& list =
        program.constantBuffers.empty() ? program.matrixParams : program.constantBuffers.back().matrixParams;
    AppendParam(list, name, type, index, rows);
}

void AddTextureBinding(ParserSubProgram& program, int unit, const char* name, int dimension, int sampler)
{
    // Textures stay with the program even after a constant buffer has been declared.
    AppendParam(program.textureParams, name, unit, dimension, sampler);
}

bool IsTargetPointer64Bit(int buildTarget)
{
    return buildTarget == 19 || buildTarget == 22 || buildTarget == 24 || buildTarget == 25;
}
