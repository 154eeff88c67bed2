/*
 * Copies, assigns and frees input events, whose command name is a heap block under kMemInput or
 * null. Such blocks come from CopyName, which the copy constructor, the assignment and
 * SetCommandName share, so two events never point at the same name and each destructor frees only
 * its own.
 */
#include "Runtime/Player/InputEvent.h"

#include <cstring>

#include "Foundation/Memory/MemoryManager.h"

namespace
{
char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The count includes the terminating zero: "Copy" takes 5 bytes, and memcpy brings the
    // terminator along.
    size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(ZANTH_MALLOC(kMemInput, length));
    std::memcpy(copy, name, length);
    return copy;
}
} // namespace

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition{other.mousePosition[0], other.mousePosition[1]},
      delta{other.delta[0], other.delta[1]}, button(other.button), modifiers(other.modifiers),
      floatValue(other.floatValue), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), commandName(CopyName(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // The copy is made before the old name goes: the source may be this event.
    char* name = CopyName(other.commandName);
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    floatValue = other.floatValue;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    ZANTH_FREE(kMemInput, commandName);
    commandName = name;
    return *this;
}

InputEvent::~InputEvent() { ZANTH_FREE(kMemInput, commandName); }

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the free, so an event may be passed its own commandName.
    char* copy = CopyName(name);
    ZANTH_FREE(kMemInput, commandName);
    commandName = copy;
}
