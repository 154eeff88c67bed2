#pragma once

struct AABB;
class GameObject;

// The local box of the game object's enabled renderer, else of its mesh filter's mesh: true and the box,
// or false and a zero box when it has neither.
bool GetObjectLocalAABB(GameObject& gameObject, AABB& bounds);
