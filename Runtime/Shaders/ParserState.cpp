/*
 * Keeps the stack of render states for nested blocks. Opening a block pushes a copy of the top
 * state, so changes inside it leave the outer state alone, and closing it pops the copy into a
 * spare list for reuse. The first state has to be put on the stack directly, since a push reads
 * the current top.
 */
#include "Runtime/Shaders/ParserState.h"

#include "Foundation/Memory/MemoryManager.h"

ParserColor ParserVectorValue::ToColor() const
{
    ParserColor color;
    for (int i = 0; i < 4; ++i)
        color.components[i] = components[i];
    color.propertyID = propertyID;
    return color;
}

ParserStateStack& GetParserStateStack()
{
    static ParserStateStack* stack = ZANTH_NEW(ParserStateStack, kMemShader)();
    return *stack;
}

ParserState& TopParserState()
{
    return *GetParserStateStack().back();
}

namespace
{
// States popped during the parse, kept for the next push: assigning over one reuses its name's and tags'
// storage instead of allocating a state, a name and tag nodes for every block.
DynamicArray<ParserState*>& SpareParserStates()
{
    static DynamicArray<ParserState*>* spares = ZANTH_NEW(DynamicArray<ParserState*>, kMemShader)(kMemShader);
    return *spares;
}
}

void PushParserState()
{
    ParserStateStack& stack = GetParserStateStack();
    DynamicArray<ParserState*>& spares = SpareParserStates();
    ParserState* copy;
    if (spares.empty())
        copy = ZANTH_NEW(ParserState, kMemNewDelete)(*stack.back());
    else
    {
        copy = spares.back();
        spares.pop_back();
        *copy = *stack.back();
    }
    stack.push_back(copy);
}

void PopParserState()
{
    ParserStateStack& stack = GetParserStateStack();
    ParserState* top = stack.back();
    stack.pop_back();
    SpareParserStates().push_back(top);
}

// Must run while the arena behind the spare states' tags still exists, because deleting a state
// walks its tag nodes.
void ReleaseSpareParserStates()
{
    DynamicArray<ParserState*>& spares = SpareParserStates();
    for (ParserState* state : spares)
        ZANTH_DELETE(state, kMemNewDelete);
    spares.clear_dealloc();
}

// An insert into a map leaves an existing key alone: {1:5} with source {1:7, 2:3} becomes {1:5,
// 2:3}.
void AddMissingTags(ParserTagMap& destination, const ParserTagMap& source)
{
    for (const ParserTagMap::value_type& tag : source)
        destination.insert(tag);
}
