#pragma once

// The player module's registration, called once before RegisterAllClasses: it hands the time manager and
// the build, player, quality and resource settings to the core class list, lets the manager context and
// the built-in resources reach the files through the persistent manager, makes the time manager the
// clock of the delayed calls, and enters the built-in resource table's start-up and shut-down steps.
void RegisterPlayerModule();
