#pragma once

// The native halves of the canvas, rect transform, canvas group and canvas renderer calls.
void RegisterUIInternalCalls();
