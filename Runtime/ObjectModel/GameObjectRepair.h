#pragma once

class Transform;

// Hands a duplicate transform's place under its father, its children and, with copy, its local values
// to the transform that stays. No notification: the kept one's pending bits go out with its next one.
void MergeTransformInto(Transform* dropped, Transform* kept, bool copy);
