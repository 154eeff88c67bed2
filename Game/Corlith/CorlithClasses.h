#pragma once

namespace Script
{
struct Image;
}

// The game's managed classes live in an image of their own; each area of the game registers its
// classes into it from the module's start-up.
namespace Corlith
{
constexpr const char* kImageName = "Corlith.dll";

void RegisterServicesClasses(Script::Image* image);
// The solve, replay and result screens.
void RegisterPlayModesClasses(Script::Image* image);
// The menu screens' controllers, after the services whose types their fields use.
void RegisterScreensClasses(Script::Image* image);
} // namespace Corlith
