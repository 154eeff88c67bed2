#include "Game/Sample/SampleModule.h"

#include "Game/Sample/SampleDirector.h"

const EngineModule kSampleModule = {
    "Sample", nullptr, nullptr, &Sample::RegisterSampleClasses, nullptr, nullptr, 0,
};
