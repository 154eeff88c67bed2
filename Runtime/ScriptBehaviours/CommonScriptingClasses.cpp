/*
 * Fills one struct with the managed classes and methods that native code needs, found by name in a
 * single pass. A table pairs the byte offset of each member with the assembly, namespace, class
 * and method to look for; the binding loop writes each result into the struct and logs an error
 * for a required entry that is missing. One array class and three field offsets are then derived
 * from the classes just bound. Readers get the struct held by the script class manager, or an
 * empty one while there is no manager.
 */
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"

#include <cstddef>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// Chooses how an entry is searched and whether its absence is logged here. Only kRequired can log
// an error in this code; kOptional and kSilent take the same path and both leave a null member
// without a message.
enum Lookup
{
    kRequired,
    kOptional,
    kSilent,            // a method whose absence says nothing
    kBuiltin,           // through GetBuiltinScriptingClass, required
    kBuiltinNamespace,  // through GetBuiltinScriptingClassInNamespace, optional
};

// One member to bind. The member at the offset must be a ScriptingClassPtr when methodName is null
// and a ScriptingMethodPtr otherwise: the binding loop writes through a cast pointer, so the
// compiler cannot catch a mismatch.
struct Entry
{
    // Byte offset into CommonScriptingClasses, which lets one loop fill members of both pointer
    // types.
    size_t offset;
    const char* assembly;
    const char* nameSpace;
    const char* className;
    const char* methodName; // null for a class entry
    Lookup lookup;
    // The module whose start-up registers the entry, when it is not the engine API itself: without that
    // module in the process the entry cannot exist, and its absence is no error.
    const char* owner = nullptr;
};

const char kEngine[] = "ZanthEngine.dll";
const char kCore[] = "mscorlib.dll";
const char kNs[] = "ZanthEngine";
const char kGameCenterNs[] = "ZanthEngine.SocialPlatforms.GameCenter";
// Compared as a whole with the names of the started modules. With a spelling that no module uses,
// the entry would never count as expected and its absence would go unreported.
const char kGUIModule[] = "ScriptApi.IMGUI";
const char kSocialModule[] = "ScriptApi.SocialPlatforms";

// An engine class. C(camera, "Camera", kRequired) stands for the offset of camera,
// ZanthEngine.dll, namespace ZanthEngine, class Camera, no method, required. The owner is left out
// and so stays null; entries in namespaces that no macro covers are written out in full.
#define C(member, name, lookup) {offsetof(CommonScriptingClasses, member), kEngine, kNs, name, nullptr, lookup}
// A core class in the System namespace, with no choice of lookup: it is required.
#define CC(member, name) {offsetof(CommonScriptingClasses, member), kCore, "System", name, nullptr, kRequired}
// A method of an engine class. The class is looked up again for each method, so a method entry
// does not depend on a class entry standing before it.
#define M(member, className, method, lookup) {offsetof(CommonScriptingClasses, member), kEngine, kNs, className, method, lookup}
// A required method that counts as missing only while the GUI module is started. GUIUtility also
// has an entry made with M as kSilent, because its absence is accepted even with the module
// present.
#define GUI_M(member, className, method) \
    {offsetof(CommonScriptingClasses, member), kEngine, kNs, className, method, kRequired, kGUIModule}
// The same rule for classes in the Game Center namespace, tied to the social module.
#define GC(member, name) \
    {offsetof(CommonScriptingClasses, member), kEngine, kGameCenterNs, name, nullptr, kRequired, kSocialModule}

// In binding order.
const Entry kEntries[] = {
    C(scriptBehaviour, "ScriptBehaviour", kRequired), C(component, "Component", kRequired),
    C(scriptableObject, "ScriptableObject", kRequired),
    C(vector2, "Vector2", kRequired), C(vector3, "Vector3", kRequired), C(vector4, "Vector4", kRequired),
    C(rect, "Rect", kRequired), C(rectOffset, "RectOffset", kRequired), C(quaternion, "Quaternion", kRequired),
    C(matrix4x4, "Matrix4x4", kRequired), C(bounds, "Bounds", kRequired), C(resolution, "Resolution", kRequired),
    C(particle, "Particle", kRequired), C(color, "Color", kRequired), C(color32, "Color32", kRequired),
    C(raycastHit, "RaycastHit", kOptional), C(raycastHit2D, "RaycastHit2D", kOptional),
    C(animationState, "AnimationState", kOptional), C(collider, "Collider", kOptional),
    C(camera, "Camera", kRequired), C(renderTexture, "RenderTexture", kRequired), C(layerMask, "LayerMask", kRequired),
    C(waitForSeconds, "WaitForSeconds", kRequired), C(waitForFixedUpdate, "WaitForFixedUpdate", kRequired),
    C(waitForEndOfFrame, "WaitForEndOfFrame", kRequired),
    // No module registers a managed class of this name (nor CacheIndex and SkeletonBone below): looking
    // them up as required only put an error in every player's log.
    C(characterInfo, "CharacterInfo", kOptional),
    M(fontInvokeTextureRebuilt, "Font", "InvokeTextureRebuilt_Internal", kRequired),
    C(www, "WWW", kOptional), C(mesh, "Mesh", kOptional),
    C(coroutine, "Coroutine", kRequired),
    C(collision, "Collision", kOptional), C(contactPoint, "ContactPoint", kOptional),
    C(controllerColliderHit, "ControllerColliderHit", kOptional), C(collision2D, "Collision2D", kOptional),
    C(contactPoint2D, "ContactPoint2D", kOptional),
    C(engineObject, "Object", kRequired), C(event, "Event", kRequired),
    C(serializeField, "SerializeField", kRequired),
    C(serializePrivateVariables, "SerializePrivateVariables", kBuiltin), C(hideInInspector, "HideInInspector", kBuiltin),
    {offsetof(CommonScriptingClasses, formerlySerializedAs), kEngine, "ZanthEngine.Serialization",
     "FormerlySerializedAsAttribute", nullptr, kBuiltinNamespace},
    C(serializationCallbackReceiver, "ISerializationCallbackReceiver", kRequired),
    M(onBeforeSerialize, "ISerializationCallbackReceiver", "OnBeforeSerialize", kRequired),
    M(onAfterDeserialize, "ISerializationCallbackReceiver", "OnAfterDeserialize", kRequired),
    C(rpc, "RPC", kOptional), C(hostData, "HostData", kOptional), C(bitStream, "BitStream", kOptional),
    C(networkPlayer, "NetworkPlayer", kOptional), C(networkViewID, "NetworkViewID", kOptional),
    C(networkMessageInfo, "NetworkMessageInfo", kOptional),
    C(guiStyle, "GUIStyle", kRequired), C(textGenerator, "TextGenerator", kRequired),
    C(animationCurve, "AnimationCurve", kRequired), C(boneWeight, "BoneWeight", kRequired),
    C(terrain, "Terrain", kOptional), C(detailPrototype, "DetailPrototype", kOptional),
    C(treePrototype, "TreePrototype", kOptional), C(treeInstance, "TreeInstance", kOptional),
    C(splatPrototype, "SplatPrototype", kOptional),
    C(animationEvent, "AnimationEvent", kRequired), C(assetBundleRequest, "AssetBundleRequest", kRequired),
    C(resourceRequest, "ResourceRequest", kOptional),
    C(asyncOperation, "AsyncOperation", kRequired), C(assetBundleCreateRequest, "AssetBundleCreateRequest", kRequired),
    C(cacheIndex, "CacheIndex", kOptional), C(cachedFile, "CachedFile", kOptional),
    C(keyframe, "Keyframe", kRequired), C(guiEvent, "Event", kRequired),
    C(imageEffectOpaque, "ImageEffectOpaque", kOptional),
    C(imageEffectTransformsToLDR, "ImageEffectTransformsToLDR", kOptional),
    {offsetof(CommonScriptingClasses, iEnumerator), kCore, "System.Collections", "IEnumerator", nullptr, kRequired},
    CC(systemObject, "Object"), CC(systemString, "String"), CC(systemInt32, "Int32"), CC(systemInt64, "Int64"),
    CC(systemSingle, "Single"), CC(systemDouble, "Double"), CC(systemByte, "Byte"), CC(systemIntPtr, "IntPtr"),
    CC(systemUInt16, "UInt16"), CC(systemUInt32, "UInt32"), CC(systemInt16, "Int16"), CC(systemBoolean, "Boolean"),
    CC(systemMulticastDelegate, "MulticastDelegate"),
    M(getRequiredComponents, "AttributeHelperEngine", "GetRequiredComponents", kRequired),
    M(getParentTypeDisallowingMultipleInclusion, "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion",
      kRequired),
    M(invokeMember, "SetupCoroutine", "InvokeMember", kRequired),
    M(invokeStatic, "SetupCoroutine", "InvokeStatic", kRequired),
    M(checkIsEditorScript, "AttributeHelperEngine", "CheckIsEditorScript", kRequired),
    M(extractStackTrace, "StackTraceUtility", "ExtractStackTrace", kRequired),
    M(extractStringFromExceptionInternal, "StackTraceUtility", "ExtractStringFromExceptionInternal", kRequired),
    M(postprocessStacktrace, "StackTraceUtility", "PostprocessStacktrace", kRequired),
    {offsetof(CommonScriptingClasses, moveNext), kCore, "System.Collections", "IEnumerator", "MoveNext", kRequired},
    {offsetof(CommonScriptingClasses, getCurrent), kCore, "System.Collections", "IEnumerator", "get_Current", kRequired},
    M(callLogCallback, "Application", "CallLogCallback", kRequired),
    {offsetof(CommonScriptingClasses, dispose), kCore, "System", "IDisposable", "Dispose", kRequired},
    GUI_M(beginGUI, "GUIUtility", "BeginGUI"), GUI_M(endGUI, "GUIUtility", "EndGUI"),
    M(endGUIFromException, "GUIUtility", "EndGUIFromException", kSilent),
    M(guiStyleAfterDeserialize, "GUIStyle", "InternalOnAfterDeserialize", kSilent),
    GUI_M(callWindowDelegate, "GUI", "CallWindowDelegate"),
    GUI_M(makeMasterEventCurrent, "Event", "Internal_MakeMasterEventCurrent"),
    M(doSendMouseEvents, "SendMouseEvents", "DoSendMouseEvents", kRequired),
    M(setProjectFolder, "StackTraceUtility", "SetProjectFolder", kRequired),
    CC(systemEnum, "Enum"),
    C(gradient, "Gradient", kRequired), C(gradientColorKey, "GradientColorKey", kRequired),
    C(gradientAlphaKey, "GradientAlphaKey", kRequired),
    C(proceduralPropertyDescription, "ProceduralPropertyDescription", kOptional),
    C(animatorStateInfo, "AnimatorStateInfo", kRequired), C(animatorTransitionInfo, "AnimatorTransitionInfo", kRequired),
    C(animationInfo, "AnimationInfo", kOptional),
    C(skeletonBone, "SkeletonBone", kOptional), C(humanBone, "HumanBone", kRequired), C(uiVertex, "UIVertex", kRequired),
    C(uiCharInfo, "UICharInfo", kRequired), C(uiLineInfo, "UILineInfo", kRequired),
    GC(gameCenterPlatform, "GameCenterPlatform"), GC(gcAchievementData, "GcAchievementData"),
    GC(gcAchievementDescriptionData, "GcAchievementDescriptionData"), GC(gcScoreData, "GcScoreData"),
    GC(gcUserProfileData, "GcUserProfileData"),
    C(webCamDevice, "WebCamDevice", kOptional),
    C(display, "Display", kRequired), M(recreateDisplayList, "Display", "RecreateDisplayList", kRequired),
    M(fireDisplaysUpdated, "Display", "FireDisplaysUpdated", kRequired),
    C(adBannerView, "ADBannerView", kOptional), C(adInterstitialAd, "ADInterstitialAd", kOptional),
    M(fireBannerWasClicked, "ADBannerView", "FireBannerWasClicked", kSilent),
    M(fireBannerWasLoaded, "ADBannerView", "FireBannerWasLoaded", kSilent),
    M(fireInterstitialWasLoaded, "ADInterstitialAd", "FireInterstitialWasLoaded", kSilent),
    C(localNotification, "LocalNotification", kOptional), C(remoteNotification, "RemoteNotification", kOptional),
    M(sendWillRenderCanvases, "Canvas", "SendWillRenderCanvases", kSilent),
    M(sendReapplyDrivenProperties, "RectTransform", "SendReapplyDrivenProperties", kSilent),
};
#undef C
#undef CC
#undef M
#undef GUI_M
#undef GC

// Scans the engine modules by name. The callers ask only after a lookup has failed, so a complete
// binding never runs this loop.
bool IsModuleStarted(const char* name)
{
    for (int i = 0; i < GetEngineModuleCount(); ++i)
        if (std::strcmp(GetEngineModule(i)->name, name) == 0)
            return true;
    return false;
}

// Required, and its owner (if any) is in the process.
bool IsExpected(const Entry& entry)
{
    // The order matters for cost only: entries that are not required or have no owner are settled
    // without the module scan.
    return entry.lookup == kRequired && (entry.owner == nullptr || IsModuleStarted(entry.owner));
}

// Finds the class of an entry, for class and method entries alike. Null means not found, and
// whether that is logged depends on the entry.
ScriptingClassPtr LookUpClass(const Entry& entry)
{
    switch (entry.lookup)
    {
    // The two built-in lookups return at once and so never reach the error below. Neither passes
    // the entry's assembly, and this one leaves out the namespace as well.
    case kBuiltin:
        return GetBuiltinScriptingClass(entry.className, false);
    case kBuiltinNamespace:
        return GetBuiltinScriptingClassInNamespace(entry.className, entry.nameSpace, true);
    // kRequired, kOptional and kSilent share the search by assembly, namespace and class name;
    // they differ only in what a miss reports.
    default:
        break;
    }
    ScriptingClassPtr klass = FindScriptingClassInAssemblies(entry.assembly, entry.nameSpace, entry.className);
    // A method entry stays quiet here, since the binding loop reports the missing method and would
    // otherwise log the same gap twice. If Display were missing, its class entry would log one
    // error here and its two method entries one each in the loop.
    if (klass == nullptr && entry.methodName == nullptr && IsExpected(entry))
        LogMessage(Format("Unable to find type [%s]%s.%s", entry.assembly, entry.nameSpace, entry.className).c_str(), 0,
                   __FILE__, __LINE__, kLogModeError);
    return klass;
}

// Gives -1 when the class or the field is missing. Zero could not serve as that mark, because it
// can be the offset of a real field, so whoever uses such an offset has to test for -1 first.
int FieldOffset(ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = klass != nullptr ? ScriptingClassGetField(klass, name) : nullptr;
    return field != nullptr ? ScriptingFieldGetOffset(field) : -1;
}

// Handed out by reference, so it has to live for the whole process.
const CommonScriptingClasses kNoClasses{};
} // namespace

// Can be run again on the same struct. The managed classes must be available before the call,
// because a class that appears later stays null here until the next binding.
void BindCommonScriptingClasses(CommonScriptingClasses& common)
{
    // Resets everything first, so a member without a table entry does not keep a value from an
    // earlier binding.
    common = CommonScriptingClasses{};
    // A char pointer, because the offsets in the table count bytes.
    char* base = reinterpret_cast<char*>(&common);
    for (const Entry& entry : kEntries)
    {
        // May be null. The null is stored like any other result, so code that uses an optional
        // member has to test it.
        ScriptingClassPtr klass = LookUpClass(entry);
        if (entry.methodName == nullptr)
        {
            *reinterpret_cast<ScriptingClassPtr*>(base + entry.offset) = klass;
            // A class entry is complete here; the rest of the loop is for methods.
            continue;
        }
        // Without a class there is nothing to search, so the method becomes null and the one
        // message below covers both a missing class and a missing method.
        ScriptingMethodPtr method = klass != nullptr ? FindScriptingMethod(klass, entry.methodName, -1) : nullptr;
        // For beginGUI this means an error when ScriptApi.IMGUI is started and silence when it is
        // not; the member is null either way.
        if (method == nullptr && IsExpected(entry))
            LogMessage(Format("Unable to find method %s in [%s]%s.%s", entry.methodName, entry.assembly, entry.nameSpace,
                              entry.className)
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError);
        *reinterpret_cast<ScriptingMethodPtr*>(base + entry.offset) = method;
    }
    // Has to follow the loop, which is what binds systemSingle. Without that class the array class
    // stays null too.
    common.floatArray = common.systemSingle != nullptr ? ScriptingArrayClass(common.systemSingle, 1) : nullptr;
    // The three offsets are also read from classes bound in the loop, so they cannot move above
    // it. Each is -1 if its class or field was not found.
    common.waitForSecondsSeconds = FieldOffset(common.waitForSeconds, "m_Seconds");
    common.coroutinePtr = FieldOffset(common.coroutine, "m_Ptr");
    // The field has the same name as in Coroutine, but its place depends on the class, so each
    // class gets an offset of its own.
    common.asyncOperationPtr = FieldOffset(common.asyncOperation, "m_Ptr");
}

// Callers never have to test for a missing manager: they get the empty struct instead. A reference
// taken that early keeps pointing at the empty struct and does not see a later binding, so ask
// again instead of storing it.
const CommonScriptingClasses& GetCommonScriptingClasses()
{
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses() : kNoClasses;
}
