/*
 * Defines the module descriptor that hands the sample's class registration to start-up.
 */
#include "Game/Sample/SampleModule.h"

#include "Game/Sample/SampleDirector.h"

const EngineModule kSampleModule = {.name = "Sample", .startup = &Sample::RegisterSampleClasses};
