#pragma once

// Test-only class ids (free in the class table) and the fixture that starts the object system once
// per test binary, the way the engine start does.

inline constexpr int CLASS_TestObjectA = 7;  // derives from EditorExtension
inline constexpr int CLASS_TestObjectB = 10; // derives from TestObjectA

// Starts memory, the common strings, the object system, the registry (core and test classes) and the
// message handler; idempotent.
void StartObjectModelForTests();
