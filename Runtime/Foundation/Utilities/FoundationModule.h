#pragma once

// Registers the foundation's start-up and shut-down callbacks (the common string table, the registered
// pool list). The process entry calls it once, before the start-up callbacks run.
void RegisterFoundationModule();
