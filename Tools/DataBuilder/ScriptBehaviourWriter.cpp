/*
 * Makes script assets and the behaviours that run them as live engine objects, and hands each to a
 * file writer under the local id the caller picks. AddScriptAsset comes first: the other two take
 * its result by reference, so a null from it has to be caught before calling them. Each function
 * checks the class before it produces anything, so a refused call leaves no object behind and its
 * local id unused.
 */
#include "Tools/DataBuilder/ScriptBehaviourWriter.h"

#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"

ScriptAsset* AddScriptAsset(SerializedFileWriter& writer, int32_t localID, ScriptingClassPtr klass)
{
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    // The null test stands first because the image is read from the class; a negative index means
    // the manager's list lacks that image.
    if (klass == nullptr || manager == nullptr || manager->IndexOfImage(ScriptingClassGetImage(klass)) < 0)
    {
        ZANTH_LOG_ERROR("The script class '%s' is in no assembly of the script manager; no script asset is written.",
                        klass != nullptr ? ScriptingClassGetName(klass) : "");
        return nullptr;
    }
    ScriptAsset* script =
        static_cast<ScriptAsset*>(Object::Produce(ClassID(ScriptAsset), 0, kMemBaseObject, kCreateObjectDefault));
    script->InitFromClass(klass);
    script->SetName(ScriptingClassGetName(klass));
    // By name, as the player will find it.
    script->Rebuild();
    writer.AddObject(localID, *script);
    return script;
}

ScriptBehaviour* AddScriptBehaviour(SerializedFileWriter& writer, int32_t localID, GameObject& gameObject,
                                    ScriptAsset& script, const std::function<void(ScriptingObjectPtr)>& setFields)
{
    if (script.GetClass() == nullptr)
    {
        ZANTH_LOG_ERROR("The script '%s' has no class; no behaviour is written.", script.GetScriptClassName());
        return nullptr;
    }
    ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(
        Object::Produce(ClassID(ScriptBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScript(PPtr<ScriptAsset>(&script));
    gameObject.AddComponentInternal(behaviour);
    // The instance is asked for only once the script is set and the component attached. Without an
    // instance the callback is skipped, yet the behaviour is still added and returned.
    if (setFields && behaviour->GetInstance() != nullptr)
        setFields(behaviour->GetInstance());
    writer.AddObject(localID, *behaviour);
    return behaviour;
}

ScriptBehaviour* AddScriptableObject(SerializedFileWriter& writer, int32_t localID, ScriptAsset& script, const char* name,
                                     const std::function<void(ScriptingObjectPtr)>& setFields)
{
    if (script.GetClass() == nullptr)
    {
        ZANTH_LOG_ERROR("The script '%s' has no class; no scriptable object is written.", script.GetScriptClassName());
        return nullptr;
    }
    ScriptBehaviour* object = static_cast<ScriptBehaviour*>(
        Object::Produce(ClassID(ScriptBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    // No game object takes this one in, which leaves its destruction to the caller.
    object->SetScript(PPtr<ScriptAsset>(&script));
    object->SetName(name);
    if (setFields && object->GetInstance() != nullptr)
        setFields(object->GetInstance());
    writer.AddObject(localID, *object);
    return object;
}
