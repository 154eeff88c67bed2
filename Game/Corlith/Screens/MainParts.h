#pragma once

// The start-up scene's objects kept across scene loads beside MainLogic.

namespace Corlith::MainParts
{
inline constexpr const char* kPersistentObjectA = "PersistentObjectA";
inline constexpr const char* kPersistentObjectB = "PersistentObjectB";
} // namespace Corlith::MainParts
