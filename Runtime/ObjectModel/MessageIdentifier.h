#pragma once

#include <cstring>
#include <map>

#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/ObjectModel/ClassIDs.h"

// Parameter kinds of messages whose argument is not an engine object.
enum MessageParameterKind
{
    kMessageParamInt = 100000,
    kMessageParamBool = 100001,
    kMessageParamFloat = 100002,
    kMessageParamScriptObject = 100003, // the receiving script method must accept its type
    kMessageParamCollision = 100004,    // turned into a script collision by the physics module
    kMessageParamInternal = 100005,     // engine-internal values that never reach scripts
    kMessageParamInternal2 = 100006,
    kMessageParamCollision2D = 100007,  // turned into a script object by the 2D physics module
};

// A built-in message. Every identifier is a static object that registers itself when constructed;
// start-up numbers them (index -1 until then, and for ever for those left out of the table).
struct MessageIdentifier
{
    enum Options
    {
        kSendToScripts = 1 << 0,       // also delivered to scripts
        kNotInMessageTable = 1 << 1,   // keeps index -1, never delivered
        kDontSendToDisabled = 1 << 2,  // not delivered to disabled script behaviours
    };

    // Fills the record with index -1 and appends it to the registered list.
    MessageIdentifier(const char* name, int options, int parameterClassID, const char* scriptParameterName);

    const char* messageName;
    const char* scriptParameterName; // script-side type of the argument, or null
    int messageID;                   // the index; -1 until numbered
    int parameterClassID;            // 0 none, a class id, or a MessageParameterKind
    int options;
};

struct MessageNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, MessageIdentifier, MessageNameLess,
                 StlAllocator<std::pair<const char* const, MessageIdentifier>, kMemManager>>
    MessageIdentifierMap;

// Copies the registered identifiers whose option bit 1 equals the value, one per name (the first
// definition); conflicting later definitions are reported.
void GetRegisteredMessageIdentifiers(MessageIdentifierMap& out, bool notInMessageTable);
// Every registered identifier, in registration order; the count through the out parameter.
MessageIdentifier* const* GetMessageIdentifierList(int* count);
// Frees the registered list at shut-down.
void CleanupMessageIdentifierList();

// The built-in messages.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnTransformChildrenChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kRecreateRigidBodyDependencies2D;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidVelocityChange;
extern MessageIdentifier kOnDidModifyAvatar;
extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kOnCanvasGroupChanged;
extern MessageIdentifier kOnCanvasHierarchyChanged;