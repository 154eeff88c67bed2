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

void PushParserState()
{
    ParserStateStack& stack = GetParserStateStack();
    ParserState* copy = ZANTH_NEW(ParserState, kMemNewDelete)(*stack.back());
    stack.push_back(copy);
}

void PopParserState()
{
    ParserStateStack& stack = GetParserStateStack();
    ParserState* top = stack.back();
    stack.pop_back();
    ZANTH_DELETE(top, kMemNewDelete);
}

void AddMissingTags(ParserTagMap& destination, const ParserTagMap& source)
{
    for (const ParserTagMap::value_type& tag : source)
        destination.insert(tag);
}
