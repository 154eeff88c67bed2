#pragma once

// Test-only class ids (free in the class table) and the fixture that starts the object system once
// per test binary, the way the engine start does.

inline constexpr int CLASS_TestObjectA = 7;  // derives from EditorExtension
inline constexpr int CLASS_TestObjectB = 10; // derives from TestObjectA

// Starts the foundation and the object model with the test classes (see EngineTestSetup.h); idempotent.
void StartObjectModelForTests();
