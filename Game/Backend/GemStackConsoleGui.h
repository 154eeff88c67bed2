#pragma once

// The console's controls drawn with the engine's immediate-mode GUI: automatic layout for the rows, an
// explicit text area for the log.

class IConsoleGui;

// The GUI the backend module installs for the console (GetIConsoleGui).
IConsoleGui& GetLayoutConsoleGui();
