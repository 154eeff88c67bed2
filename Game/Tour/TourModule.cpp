/*
 * Binds the tour's class registration to the engine's module start-up.
 */
#include "Game/Tour/TourModule.h"

#include "Game/Tour/TourBehaviours.h"

const EngineModule kTourModule = {.name = "Tour", .startup = &Tour::RegisterTourClasses};
