#include "Runtime/ScriptBehaviours/Benchmarks/BehaviourBenchmarkWorld.h"

#include "Runtime/ScriptBehaviours/Tests/ScriptFieldTestScripts.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

ScriptWorld& BehaviourBenchmarkWorld()
{
    // The world's script manager sees only the classes registered before it is made: every script
    // class of this binary is registered first, whichever benchmark runs first.
    StartScriptEngineForTests();
    FieldTests::RegisterFieldTestScripts();
    static ScriptWorld world;
    return world;
}
