#pragma once

class InputManager;

// Starts the engine with the input module and puts a fresh input manager into the context slot (the
// previous one destroyed); answers it.
InputManager& MakeInputManagerForTests();
