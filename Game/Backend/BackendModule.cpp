#include "Game/Backend/BackendModule.h"

#include "Game/Backend/GS.h"

namespace
{
void BackendShutdown()
{
    GS::ShutDown();
}
} // namespace

const EngineModule kBackendModule = {
    "Backend",
    nullptr, // the binding and console behaviours register with the script behaviours once those land
    nullptr,
    nullptr,
    &BackendShutdown,
    nullptr,
    0,
};
