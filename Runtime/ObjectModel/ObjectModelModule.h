#pragma once

// The object model's registration function, called once in the engine's fixed module order: it enters
// the object system's start-up step (class registry containers, instance-id map, event pool) and its
// shut-down step in the start-up registry.
void RegisterObjectModelModule();
