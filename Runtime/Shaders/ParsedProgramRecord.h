#pragma once

#include <cstddef>
#include <cstdint>

#include <string>
#include <utility>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Shaders/ParserChannelBindings.h"
#include "Runtime/Shaders/ParserNodeMemory.h"
#include "Runtime/Shaders/ShaderKeywords.h"

// Element types of vector and matrix bindings.
enum ShaderParamType
{
    kShaderParamFloat = 0,
    kShaderParamInt = 1,
    kShaderParamBool = 2,
    kShaderParamHalf = 3,
    kShaderParamShort = 4,
};

// A string a record owns: while a parse runs, a text too long to be kept inline takes its bytes from the
// tree's memory, which goes with the tree at once; otherwise from the heap under "String".
typedef std::basic_string<char, std::char_traits<char>, ParserNodeAllocator<char, kMemString>> ParserString;

// A vector or matrix binding {name, element type, register index, component or row count}, or a texture
// binding {name, texture unit, dimension, sampler index}.
struct ParsedProgramParam
{
    // Made with its name in place (an empty name assigned later costs the string's slower path).
    ParsedProgramParam(ParserString&& text, int32_t a, int32_t b, int32_t c) : name(std::move(text)), values{a, b, c} {}

    ParserString name;
    int32_t values[3];
};

// A buffer binding {name, index} or a constant-buffer bind {name, bind index}.
struct ParsedProgramNameValue
{
    ParserString name;
    int32_t value;
};

// A constant buffer with its own matrix and vector bindings and its declared size in bytes.
struct ParsedProgramConstantBuffer
{
    ParserString name;
    DynamicArray<ParsedProgramParam> matrixParams;
    DynamicArray<ParsedProgramParam> vectorParams;
    int32_t size = 0;
};

// Uninitialised room for count entries of T inside the object that holds it.
template<class T, size_t kCount>
struct InlineEntryRoom
{
    alignas(T) unsigned char bytes[kCount * sizeof(T)];
    T* Begin() { return reinterpret_cast<T*>(bytes); }
};

// The declarations of one sub-program of a pass, in text order.
struct ParsedProgramRecord
{
    // The lists start in room of the record's own, so that the usual few bindings cost no allocation; a
    // list that outgrows it moves to the heap. Declared first: the room outlives the lists.
    InlineEntryRoom<ParsedProgramParam, 8> vectorRoom;
    InlineEntryRoom<ParsedProgramParam, 4> matrixRoom;
    InlineEntryRoom<ParsedProgramParam, 4> textureRoom;
    // The other lists likewise, for the one or two entries a sub-program usually has.
    InlineEntryRoom<ParsedProgramNameValue, 2> bufferRoom;
    InlineEntryRoom<ParsedProgramConstantBuffer, 2> constantBufferRoom;
    InlineEntryRoom<ParsedProgramNameValue, 2> constantBufferBindRoom;
    // The first constant buffer's two lists, likewise.
    InlineEntryRoom<ParsedProgramParam, 4> firstBufferVectorRoom;
    InlineEntryRoom<ParsedProgramParam, 4> firstBufferMatrixRoom;

    ParserString text;
    ParserChannelBindings channels;                          // 29 slots of -1, masks 0
    ShaderKeywordMask keywords;
    DynamicArray<ParsedProgramParam> vectorParams;           // room for 8
    DynamicArray<ParsedProgramParam> matrixParams;           // room for 4
    DynamicArray<ParsedProgramParam> textureParams;          // room for 4
    DynamicArray<ParsedProgramNameValue> bufferParams;
    DynamicArray<ParsedProgramConstantBuffer> constantBuffers; // the last one takes new vector and matrix bindings
    DynamicArray<ParsedProgramNameValue> constantBufferBinds;

    ParsedProgramRecord();
    // The lists point into the record itself: it is not copied or moved.
    ParsedProgramRecord(const ParsedProgramRecord&) = delete;
    ParsedProgramRecord& operator=(const ParsedProgramRecord&) = delete;

    // Appends {name, value} to the buffer bindings.
    void AddNameValue(int value, const char* name);
};

// The front end's name for the record of one sub-program.
typedef ParsedProgramRecord ParserSubProgram;

// The sub-programs of one program slot, owned; room for a few in the list itself, as a slot usually
// holds one or two.
struct ParserSubProgramList : DynamicArray<ParserSubProgram*>
{
    ParserSubProgramList() { assign_external_room(room, 4); }
    // The array points into the list itself: it is not copied or moved.
    ParserSubProgramList(const ParserSubProgramList&) = delete;
    ParserSubProgramList& operator=(const ParserSubProgramList&) = delete;

    ParserSubProgram* room[4];
};

// Program kinds: 1 vertex ("vp"), 2 fragment ("fp"), 3 geometry ("gp"), 4 hull ("hp"), 5 domain ("dp").
enum { kParserProgramSlotCount = 6 };

// One owned list (or null) per program kind; index 0 stays empty.
struct ParserProgramSlots
{
    ParserSubProgramList* slots[kParserProgramSlotCount] = {};

    // Destroys every list and empties the slots.
    void Destroy();
};

// Makes a sub-program record (a parse tree's node while a parse runs).
ParserSubProgram* CreateParserSubProgram();
// Makes an empty program slot's list, likewise.
ParserSubProgramList* CreateProgramSlot();
// Destroys a sub-program record.
void DestroyParserSubProgram(ParserSubProgram* program);
// Destroys every sub-program of the list, then the list.
void DestroyProgramSlot(ParserSubProgramList* list);

// Clears the keyword mask, then sets the bit of each name's keyword index (an index of 64 sets none).
void SetSubProgramKeywords(ParserSubProgram& program, const DynamicArray<EngineString>& names);
void SetSubProgramKeywords(ParserSubProgram& program, const char* const* names, size_t count);
// Appends a constant buffer; later vector and matrix bindings go into it.
void AddConstantBuffer(ParserSubProgram& program, const char* name, int size);
// Appends a constant-buffer bind.
void AddConstantBufferBind(ParserSubProgram& program, const char* name, int bindIndex);
// Appends a vector binding to the last constant buffer, or to the program when it declared none.
void AddVectorBinding(ParserSubProgram& program, int type, int index, int count, const char* name);
// Appends a matrix binding to the last constant buffer, or to the program when it declared none.
void AddMatrixBinding(ParserSubProgram& program, int type, int index, const char* name, int rows);
// Appends a texture binding.
void AddTextureBinding(ParserSubProgram& program, int unit, const char* name, int dimension, int sampler);

// True for the build targets whose pointers are 8 bytes (19, 22, 24 and 25).
bool IsTargetPointer64Bit(int buildTarget);
