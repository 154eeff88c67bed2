#pragma once

// The player module's classes: the time manager, the build, player, quality and resource settings and
// the preload data, each replacing its class table entry. Runs inside class registration.
void RegisterPlayerClasses();

// The player module's registration, called once before RegisterAllClasses: it enters the player's
// classes into the runtime module table, lets the manager context and the built-in resources reach the
// files through the persistent manager, makes the time manager the clock of the delayed calls, and
// enters the built-in resource table's start-up and shut-down steps.
void RegisterPlayerModule();
