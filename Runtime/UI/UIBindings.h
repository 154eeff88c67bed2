#pragma once

// The native halves of the canvas, rect transform, canvas group, canvas renderer, text generator, font
// and GUI element calls.
void RegisterUIInternalCalls();
