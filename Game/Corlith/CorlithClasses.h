#pragma once

namespace Script
{
struct Image;
}

// The game's managed classes live in an image of their own, registered from the module's start-up.
namespace Corlith
{
constexpr const char* kImageName = "Corlith.dll";

// Every class of the game, in the one order that resolves their members' types.
void RegisterCorlithClasses(Script::Image* image);
} // namespace Corlith
