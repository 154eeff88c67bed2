#include "Runtime/ObjectModel/MessageIdentifier.h"

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/DynamicArray.h"

namespace
{
typedef DynamicArray<MessageIdentifier*> IdentifierList;

IdentifierList*& RegisteredList()
{
    static IdentifierList* list = nullptr;
    return list;
}
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, int options_, int parameterClassID_, const char* scriptParameterName_)
    : messageName(name), scriptParameterName(scriptParameterName_), messageID(-1), parameterClassID(parameterClassID_),
      options(options_)
{
    IdentifierList*& list = RegisteredList();
    if (list == nullptr)
        list = ZANTH_NEW(IdentifierList, kMemManager)(kMemManager);
    list->push_back(this);
}

MessageIdentifier* const* GetMessageIdentifierList(int* count)
{
    IdentifierList* list = RegisteredList();
    *count = list ? int(list->size()) : 0;
    return list ? list->data() : nullptr;
}

void CleanupMessageIdentifierList()
{
    ZANTH_DELETE(RegisteredList(), kMemManager);
    RegisteredList() = nullptr;
}

namespace
{
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
} // namespace

void GetRegisteredMessageIdentifiers(MessageIdentifierMap& out, bool notInMessageTable)
{
    int count = 0;
    MessageIdentifier* const* list = GetMessageIdentifierList(&count);
    for (int i = 0; i < count; ++i)
    {
        const MessageIdentifier& identifier = *list[i];
        if (((identifier.options & MessageIdentifier::kNotInMessageTable) != 0) != notInMessageTable)
            continue;
        auto [it, inserted] = out.emplace(identifier.messageName, identifier);
        if (inserted)
            continue;
        const MessageIdentifier& first = it->second;
        if (first.parameterClassID != identifier.parameterClassID ||
            !SameText(first.scriptParameterName, identifier.scriptParameterName))
        {
            EngineString text = EngineString("There are conflicting definitions of the message: ") + identifier.messageName +
                                ". The parameter of one message has to be the same across all definitions of that message.";
            ZANTH_LOG_ERROR("%s", text.c_str());
        }
        if (first.options != identifier.options)
        {
            EngineString text = EngineString("There are conflicting options of the message: ") + identifier.messageName;
            ZANTH_LOG_ERROR("%s", text.c_str());
        }
    }
}

// The built-in messages, defined here beside the list so that they are always linked and registered in
// this order.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", 1, ClassID(Collider), nullptr);
MessageIdentifier kOnTriggerExit("OnTriggerExit", 1, ClassID(Collider), nullptr);
MessageIdentifier kOnTriggerStay("OnTriggerStay", 1, ClassID(Collider), nullptr);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", 1, kMessageParamCollision, nullptr);
MessageIdentifier kOnCollisionExit("OnCollisionExit", 1, kMessageParamCollision, nullptr);
MessageIdentifier kOnCollisionStay("OnCollisionStay", 1, kMessageParamCollision, nullptr);
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", 1, kMessageParamCollision2D, nullptr);
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", 1, kMessageParamCollision2D, nullptr);
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", 1, kMessageParamCollision2D, nullptr);
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", 1, ClassID(Collider2D), nullptr);
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", 1, ClassID(Collider2D), nullptr);
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", 1, ClassID(Collider2D), nullptr);
MessageIdentifier kOnJointBreak("OnJointBreak", 1, kMessageParamFloat, nullptr);
MessageIdentifier kOnTransformChanged("OnTransformChanged", 0, kMessageParamInt, nullptr);
MessageIdentifier kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", 1, 0, nullptr);
MessageIdentifier kOnTransformParentChanged("OnTransformParentChanged", 1, 0, nullptr);
MessageIdentifier kOnTransformChildrenChanged("OnTransformChildrenChanged", 1, 0, nullptr);
MessageIdentifier kOnParticleCollision("OnParticleCollision", 1, ClassID(GameObject), nullptr);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", 0, 0, nullptr);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 0, ClassID(Mesh), nullptr);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", 0, 0, nullptr);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", 0, 0, nullptr);
MessageIdentifier kOnLayersChanged("OnLayersChanged", 0, 0, nullptr);
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", 2, 0, nullptr);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", 0, ClassID(Component), nullptr);
MessageIdentifier kOnBecameVisible("OnBecameVisible", 1, 0, nullptr);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", 1, 0, nullptr);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", 5, 0, nullptr);
MessageIdentifier kOnPreCull("OnPreCull", 5, 0, nullptr);
MessageIdentifier kOnPostRender("OnPostRender", 5, 0, nullptr);
MessageIdentifier kOnPreRender("OnPreRender", 5, 0, nullptr);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", 1, kMessageParamScriptObject, nullptr);
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", 5, 0, nullptr);
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, kMessageParamInternal2, nullptr);
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", 5, kMessageParamInt, nullptr);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0, 0, nullptr);
MessageIdentifier kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", 0, ClassID(Rigidbody2D), nullptr);
MessageIdentifier kOnServerInitialized("OnServerInitialized", 1, kMessageParamInt, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", 1, kMessageParamInt, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", 1, 0, nullptr);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", 1, kMessageParamInt, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", 1, kMessageParamInt, "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", 1, kMessageParamInt, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", 1, kMessageParamInt, "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", 1, kMessageParamInt, "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", 1, kMessageParamInt, "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", 1, kMessageParamInt, nullptr);
MessageIdentifier kOnApplicationPause("OnApplicationPause", 1, kMessageParamBool, nullptr);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", 1, kMessageParamBool, nullptr);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", 1, 0, nullptr);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", 1, kMessageParamInt, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", 1, kMessageParamInt, nullptr);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", 1, kMessageParamInt, nullptr);
MessageIdentifier kOnDidModifyAnimatorController("OnDidModifyAnimatorController", 0, 0, nullptr);
MessageIdentifier kOnDidModifyMotion("OnDidModifyMotion", 0, 0, nullptr);
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", 4, kMessageParamInternal, nullptr);
MessageIdentifier kOnDidModifyAvatar("OnDidModifyAvatar", 0, 0, nullptr);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", 1, 0, nullptr);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", 1, 0, nullptr);
MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", 1, 0, nullptr);
MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", 1, 0, nullptr);