#pragma once

// The play modes as the actions reach them in the running game: the solve and replay screens' own
// calls go to the registered controllers; the missions, level time and dialogs to the scene's.

namespace Corlith
{
class IPlayModes;
IPlayModes& GetPlayScreenModes();
} // namespace Corlith
