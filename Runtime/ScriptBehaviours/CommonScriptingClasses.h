#pragma once

// The managed classes and methods the engine itself calls or tests against, bound by name once when the
// script manager loads. Every entry may be null (a missing class is logged once when it is required);
// every user tests its entry before use.

#include "Runtime/Scripting/ScriptingTypes.h"

struct CommonScriptingClasses
{
    // Script kinds.
    ScriptingClassPtr scriptBehaviour, component, scriptableObject;
    // Value types converted by serialization and the bindings.
    ScriptingClassPtr vector2, vector3, vector4, rect, rectOffset, quaternion, matrix4x4, bounds, resolution, particle,
        color, color32;
    ScriptingClassPtr raycastHit, raycastHit2D, animationState, collider;
    ScriptingClassPtr camera, renderTexture, layerMask;
    // Yield instructions.
    ScriptingClassPtr waitForSeconds, waitForFixedUpdate, waitForEndOfFrame;
    ScriptingClassPtr characterInfo;
    ScriptingMethodPtr fontInvokeTextureRebuilt;
    ScriptingClassPtr www, mesh;
    ScriptingClassPtr coroutine;
    ScriptingClassPtr collision, contactPoint, controllerColliderHit, collision2D, contactPoint2D;
    ScriptingClassPtr engineObject, event;
    ScriptingClassPtr serializeField, serializePrivateVariables, hideInInspector, formerlySerializedAs;
    ScriptingClassPtr serializationCallbackReceiver;
    ScriptingMethodPtr onBeforeSerialize, onAfterDeserialize;
    ScriptingClassPtr rpc, hostData, bitStream, networkPlayer, networkViewID, networkMessageInfo;
    ScriptingClassPtr guiStyle, textGenerator, animationCurve, boneWeight;
    ScriptingClassPtr terrain, detailPrototype, treePrototype, treeInstance, splatPrototype;
    ScriptingClassPtr animationEvent, assetBundleRequest, resourceRequest;
    ScriptingClassPtr asyncOperation, assetBundleCreateRequest, cacheIndex, cachedFile;
    ScriptingClassPtr keyframe, guiEvent;
    ScriptingClassPtr imageEffectOpaque, imageEffectTransformsToLDR;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject, systemString, systemInt32, systemInt64, systemSingle, systemDouble, systemByte,
        systemIntPtr, systemUInt16, systemUInt32, systemInt16, systemBoolean, systemMulticastDelegate;
    ScriptingMethodPtr getRequiredComponents, getParentTypeDisallowingMultipleInclusion;
    ScriptingMethodPtr invokeMember, invokeStatic;
    ScriptingMethodPtr checkIsEditorScript;
    ScriptingMethodPtr extractStackTrace, extractStringFromExceptionInternal, postprocessStacktrace;
    ScriptingMethodPtr moveNext, getCurrent;
    ScriptingMethodPtr callLogCallback;
    ScriptingMethodPtr dispose;
    ScriptingMethodPtr beginGUI, endGUI, endGUIFromException, callWindowDelegate;
    ScriptingMethodPtr guiStyleAfterDeserialize;
    ScriptingMethodPtr makeMasterEventCurrent, doSendMouseEvents;
    ScriptingMethodPtr setProjectFolder;
    ScriptingClassPtr systemEnum;
    ScriptingClassPtr floatArray;
    ScriptingClassPtr gradient, gradientColorKey, gradientAlphaKey;
    ScriptingClassPtr proceduralPropertyDescription;
    ScriptingClassPtr animatorStateInfo, animatorTransitionInfo, animationInfo;
    ScriptingClassPtr skeletonBone, humanBone, uiVertex, uiCharInfo, uiLineInfo;
    ScriptingClassPtr gameCenterPlatform, gcAchievementData, gcAchievementDescriptionData, gcScoreData,
        gcUserProfileData;
    ScriptingClassPtr webCamDevice;
    ScriptingClassPtr display;
    ScriptingMethodPtr recreateDisplayList, fireDisplaysUpdated;
    ScriptingClassPtr adBannerView, adInterstitialAd;
    ScriptingMethodPtr fireBannerWasClicked, fireBannerWasLoaded, fireInterstitialWasLoaded;
    ScriptingClassPtr localNotification, remoteNotification;
    ScriptingMethodPtr sendWillRenderCanvases, sendReapplyDrivenProperties;

    // Field offsets (from the object's start) the engine reads and writes, -1 when unbound.
    int waitForSecondsSeconds;
    int coroutinePtr;
    int asyncOperationPtr;
};

// Fills every entry by name, logging each missing required one once ("Unable to find type ..." /
// "Unable to find method ...").
void BindCommonScriptingClasses(CommonScriptingClasses& common);

// The entries of the loaded script manager; all null while none is loaded.
const CommonScriptingClasses& GetCommonScriptingClasses();
