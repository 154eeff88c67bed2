#include "ScriptApi/Benchmarks/Behaviours/BehaviourBenchmarkWorld.h"

#include "ScriptApi/Tests/Behaviours/ScriptFieldTestScripts.h"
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
