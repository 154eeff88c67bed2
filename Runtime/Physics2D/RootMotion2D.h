#pragma once

#include "Runtime/ObjectModel/AnimatorRootMotion.h"

class Rigidbody2D;

// Moves a kinematic body by the motion, or steers a dynamic one towards it; marks the motion handled.
void ApplyRootMotion2D(Rigidbody2D& rigidbody, AnimatorRootMotion& motion);
