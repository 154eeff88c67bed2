#include "Runtime/Renderers/RenderersModule.h"

const EngineModule kRenderersModule = {"Renderers", nullptr, nullptr, nullptr, nullptr, nullptr, 0};
