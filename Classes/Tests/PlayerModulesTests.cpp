/*
 * Checks that the modules of the player's list deliver their classes, doors and settings in an
 * engine started without graphics. Two tests read kBuiltClasses from opposite sides: one wants a
 * matching record for each entry and a working factory for the concrete ones, the other wants size
 * 0 from the class table's remaining entries, so a class can be neither listed without being built
 * nor built without being listed. The other tests look at the module list, the installed doors,
 * the effect of a quality level and the log of a waking script class manager. They share one
 * engine and its globals, so objects produced here are destroyed again and the quality test puts
 * back what it changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "Classes/PlayerModules/PlayerModules.h"
#include "Classes/Tests/PlayerEngineOnce.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Pipeline.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectFilters.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/WebCamTexture.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/GUILayer/GUITexture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ClassTable.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Physics2D/Colliders2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TextMesh.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

namespace
{
// The engine starts once per process, exactly as the player starts it.
class PlayerModules : public ::testing::Test
{
protected:
    // The test framework calls this once, before the first test of the suite. If another suite of
    // the same process has already started the engine, the static flag inside
    // StartPlayerEngineOnce makes this call do nothing.
    static void SetUpTestSuite() { StartPlayerEngineOnce(); }
};

// What a class should look like in the engine's registry, taken from the C++ type itself so that
// it cannot drift from the code. Only isAbstract is written by hand.
struct BuiltClass
{
    int classID;
    const char* name;
    // The real sizeof, never 0. A record size of 0 is how the registry marks a class that is known
    // but not built, so comparing the two also tells whether the class was registered by its
    // module.
    int size;
    // Abstract classes have a record and a size but are not produced by the factory test.
    bool isAbstract;
};

// Turns a type into a row: BUILT(Mesh, false) becomes BuiltClass{Mesh::kClassID, "Mesh",
// int(sizeof(Mesh)), false}. sizeof needs the complete type, so a class added to the list also
// needs its header included above.
#define BUILT(T, abstract) BuiltClass{T::kClassID, #T, int(sizeof(T)), abstract}

// Every class the linked modules build. A module that builds a class adds it here, so a class that the
// module's descriptor fails to register shows up below as a table entry without factory or size.
const BuiltClass kBuiltClasses[] = {
    BUILT(EditorExtension, false),  BUILT(NamedObject, true),        BUILT(GameObject, false),
    BUILT(Component, false),        BUILT(Behaviour, true),          BUILT(Transform, false),
    BUILT(GameManager, true),       BUILT(LevelGameManager, true),   BUILT(GlobalGameManager, true),
    BUILT(TagManager, false),       BUILT(DelayedCallManager, false), BUILT(TimeManager, false),
    BUILT(BuildSettings, false),    BUILT(PlayerSettings, false),    BUILT(QualitySettings, false),
    BUILT(ResourceManager, false),  BUILT(PreloadData, false),       BUILT(AssetBundle, false),
    BUILT(Texture, true),           BUILT(Texture2D, false),         BUILT(Cubemap, false),
    BUILT(Texture3D, false),        BUILT(SparseTexture, false),     BUILT(RenderTexture, false),
    BUILT(Sprite, false),           BUILT(Mesh, false),
    BUILT(ComputeShader, false),    BUILT(Material, false),          BUILT(TextAsset, false),
    BUILT(SubstanceArchive, false), BUILT(ProceduralMaterial, false), BUILT(ProceduralTexture, false),
    BUILT(Shader, false),           BUILT(ScriptMapper, false),      BUILT(ScriptAsset, false),
    BUILT(ScriptBehaviour, false),  BUILT(ScriptClassManager, false),
    BUILT(Light, false),            BUILT(RenderSettings, false),    BUILT(LightmapSettings, false),
    BUILT(LightProbes, false),      BUILT(LightProbeGroup, false),
    BUILT(Renderer, true),          BUILT(Camera, false),            BUILT(LODGroup, false),
    BUILT(SceneSettings, false),    BUILT(GraphicsSettings, false),  BUILT(OcclusionArea, false),
    BUILT(OcclusionPortal, false),  BUILT(Pipeline, false),          BUILT(Skybox, false),    BUILT(WindZone, false),
    BUILT(Projector, false), BUILT(Flare, false), BUILT(Halo, false), BUILT(LensFlare, false), BUILT(FlareLayer, false),
    BUILT(HaloLayer, false), BUILT(HaloManager, false),
    BUILT(MeshFilter, false),       BUILT(MeshRenderer, false),      BUILT(LineRenderer, false),
    BUILT(TrailRenderer, false),    BUILT(SpriteRenderer, false),    BUILT(Font, false),    BUILT(InputManager, false),
    BUILT(TextMesh, false),         BUILT(ParticleSystem, false),    BUILT(ParticleSystemRenderer, false),
    BUILT(ParticleEmitter, true),   BUILT(EllipsoidParticleEmitter, false), BUILT(MeshParticleEmitter, false),
    BUILT(ParticleAnimator, false), BUILT(WorldParticleCollider, false),    BUILT(ParticleRenderer, false),
    BUILT(GUIElement, true),         BUILT(GUILayer, false),
    BUILT(GUIText, false),          BUILT(GUITexture, false),
    BUILT(RectTransform, false),    BUILT(Canvas, false),            BUILT(CanvasRenderer, false),
    BUILT(CanvasGroup, false),
    BUILT(Physics2DSettings, false), BUILT(PhysicsMaterial2D, false), BUILT(Rigidbody2D, false),
    BUILT(Collider2D, true),        BUILT(BoxCollider2D, false),     BUILT(CircleCollider2D, false),
    BUILT(EdgeCollider2D, false),   BUILT(PolygonColliderBase2D, true), BUILT(PolygonCollider2D, false),
    BUILT(Joint2D, true),           BUILT(AnchoredJoint2D, true),    BUILT(DistanceJoint2D, false),
    BUILT(SpringJoint2D, false),    BUILT(HingeJoint2D, false),      BUILT(SliderJoint2D, false),
    BUILT(WheelJoint2D, false),
    BUILT(PhysicsManager, false),   BUILT(PhysicMaterial, false),    BUILT(Rigidbody, false),
    BUILT(Collider, true),          BUILT(BoxCollider, false),       BUILT(SphereCollider, false),
    BUILT(CapsuleCollider, false),  BUILT(RaycastCollider, false),   BUILT(MeshCollider, false),
    BUILT(ConstantForce, false),
    BUILT(Joint, true),             BUILT(HingeJoint, false),        BUILT(FixedJoint, false),
    BUILT(SpringJoint, false),      BUILT(CharacterJoint, false),    BUILT(ConfigurableJoint, false),
    BUILT(CharacterController, false), BUILT(TerrainCollider, false),
    BUILT(WheelCollider, false),     BUILT(Cloth, true),             BUILT(InteractiveCloth, false),
    BUILT(ClothRenderer, false),    BUILT(SkinnedCloth, false),
    BUILT(TerrainData, false),      BUILT(Tree, false),
    BUILT(NavMeshLayers, false),    BUILT(NavMesh, false),           BUILT(NavMeshSettings, false),
    BUILT(NavMeshAgent, false),     BUILT(NavMeshObstacle, false),   BUILT(OffMeshLink, false),
    BUILT(AudioManager, false),     BUILT(AudioListener, false),     BUILT(AudioSource, false),
    BUILT(AudioClip, false),        BUILT(AudioBehaviour, true),     BUILT(AudioReverbFilter, false),
    BUILT(AudioHighPassFilter, false), BUILT(AudioChorusFilter, false), BUILT(AudioReverbZone, false),
    BUILT(AudioEchoFilter, false),  BUILT(AudioLowPassFilter, false), BUILT(AudioDistortionFilter, false),
    BUILT(AudioFilter, true),       BUILT(WebCamTexture, false),
    BUILT(Animation, false), BUILT(AnimationClip, false), BUILT(Motion, true), BUILT(SkinnedMeshRenderer, false),
    BUILT(RuntimeAnimatorController, true), BUILT(AnimatorController, false),
    BUILT(AnimatorOverrideController, false), BUILT(Avatar, false), BUILT(Animator, false),
    BUILT(NetworkView, false),      BUILT(NetworkManager, false),    BUILT(MasterServerInterface, false),
};
} // namespace

// The names are collected in a set, whose insert reports false in its second member when the name
// is already there; a module listed twice therefore fails at its second place, with its name in
// the message.
TEST_F(PlayerModules, TheListStartsWithTheFoundationAndNamesEachModuleOnce)
{
    // A different count would mean that the engine does not hold the list the player handed it.
    // The test stops here in that case, because the loop below counts to kPlayerModuleCount and
    // could ask for a module past the engine's last one.
    ASSERT_EQ(GetEngineModuleCount(), kPlayerModuleCount);
    EXPECT_STREQ(GetEngineModule(0)->name, "Foundation");
    std::set<std::string> names;
    for (int i = 0; i < kPlayerModuleCount; ++i)
        EXPECT_TRUE(names.insert(GetEngineModule(i)->name).second) << GetEngineModule(i)->name;
}

// Goes from the list to the registry: looks up each class by its ID, compares size and
// abstractness with the C++ type, then makes and destroys one object of each concrete class. The
// size and the flag are only recorded data; producing an object is what proves that there is a
// factory.
TEST_F(PlayerModules, EveryBuiltClassHasItsFactoryAndItsRealSize)
{
    for (const BuiltClass& built : kBuiltClasses)
    {
        const ClassRecord* record = Object::FindClassRecord(built.classID);
        // Fatal, since the next lines read through the pointer. It ends the whole test, so the
        // classes after a missing one are not checked until that one is registered.
        ASSERT_NE(record, nullptr) << built.name;
        EXPECT_EQ(record->size, built.size) << built.name;
        EXPECT_EQ(record->isAbstract, built.isAbstract) << built.name;
        // An abstract class has nothing to produce, so its check ends with the record.
        if (built.isAbstract)
            continue;
        Object* object = Object::Produce(built.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr) << built.name << " has no factory";
        // Catches a factory registered under the wrong ID: an object would be made, but of another
        // class.
        EXPECT_EQ(object->GetClassID(), built.classID) << built.name;
        // The object is destroyed at once, so that neither the next class nor a later test in this
        // process finds it alive.
        Object::DestroyObject(object);
    }
}

// Goes the other way, from the class table to the list. A class whose module has begun to build
// it, but which nobody added to kBuiltClasses, has a record with a size above 0 and fails here by
// name. Together with the test before it, this keeps the list exact in both directions.
TEST_F(PlayerModules, EveryOtherTableClassIsKnownButNotBuilt)
{
    // Only the IDs are needed to tell whether a table entry is on the list.
    std::set<int> built;
    for (const BuiltClass& entry : kBuiltClasses)
        built.insert(entry.classID);
    for (int i = 0; i < GetClassTableSize(); ++i)
    {
        const ClassTableEntry& entry = GetClassTable()[i];
        const ClassRecord* record = Object::FindClassRecord(entry.classID);
        // Asked of each table entry, built or not: even a class without a factory must be found by
        // its ID.
        ASSERT_NE(record, nullptr) << entry.name;
        // The entry with ID 0 must have a record like the others, but it is let off the size check
        // although it is not on the list.
        if (built.count(entry.classID) != 0 || entry.classID == 0)
            continue;
        // A class of a module that is not linked: known by id, name and base, never produced.
        EXPECT_EQ(record->size, 0) << entry.name << " is built: add it to the list above";
    }
}

// The doors of the text and GUI modules, and who installs them in the player's list.
TEST_F(PlayerModules, TheTextMeshAndGUIDoorsAreInstalledByTheirModules)
{
    // typeid applied to a reference gives the type of the object behind it. While nobody has
    // installed anything, that object is the interface's own do-nothing default and the two types
    // are equal; an installed implementation is a derived class, so they differ.
    EXPECT_NE(typeid(GetIText()), typeid(IText)) << "Text installs the text layouts' door";
    EXPECT_NE(typeid(GetITextMeshes()), typeid(ITextMeshes)) << "Renderers rebuild the text meshes";
    EXPECT_NE(typeid(GetICameraOverlay()), typeid(ICameraOverlay)) << "GUILayer draws over the cameras";
    // Rebuilt font textures are told to scripts by the text module's own default.
    EXPECT_EQ(typeid(GetIFontTextureListener()), typeid(IFontTextureListener));
}

// Applying a quality level reaches the textures and the LOD groups through their modules' doors.
TEST_F(PlayerModules, TheQualityLevelReachesTheTexturesAndTheLODGroups)
{
    // These four values are global to the process, and ApplyCurrentLevel overwrites them. They are
    // read before anything is changed, so that the end of the test can put them back for the tests
    // that follow.
    const int anisotropic = Texture::GetAnisotropicFilteringMode(), limit = Texture::GetMasterTextureLimit();
    const float bias = GetLODGroupManager().lodBias;
    const int maximumLOD = GetLODGroupManager().maximumLODLevel;
    QualitySettings* quality =
        static_cast<QualitySettings*>(Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
    // Has to come before the level is edited; a later reset could undo the four values written
    // below.
    quality->Reset();
    // A reference into the manager's own levels, not a copy: ApplyCurrentLevel reads the level at
    // the current index, so changes to a copy would never reach the textures or the LOD groups.
    QualitySetting& level = quality->m_QualitySettings[quality->GetCurrentIndex()];
    level.anisotropicTextures = 2;
    level.textureQuality = 1;
    level.lodBias = 0.25f;
    level.maximumLODLevel = 2;
    // The step under test. Up to here only the level's fields have changed; this call must carry
    // them over to the texture settings and the LOD group manager.
    quality->ApplyCurrentLevel();
    // These checks are not fatal on purpose: after a mismatch the test still runs on to the
    // clean-up, where a fatal check would return and leave the changed globals behind.
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    // Exact comparison is fine here, because 0.25 has an exact float representation and is only
    // handed on, not calculated with.
    EXPECT_EQ(GetLODGroupManager().lodBias, 0.25f);
    EXPECT_EQ(GetLODGroupManager().maximumLODLevel, 2);
    Object::DestroyObject(quality);
    // Put back directly through the setters rather than by applying another level, so the globals
    // end with the very values found at the start, whatever the levels contain.
    Texture::SetAnisotropicFilteringMode(anisotropic);
    Texture::SetMasterTextureLimit(limit);
    GetLODGroupManager().lodBias = bias;
    GetLODGroupManager().maximumLODLevel = maximumLOD;
}

TEST_F(PlayerModules, TheScriptManagerFindsEveryRequiredClassOfTheSocialPlatform)
{
    ScriptClassManager* manager =
        static_cast<ScriptClassManager*>(Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
    // The assembly must be named before the manager wakes, since the messages examined are those
    // logged during that one call.
    manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
    std::vector<std::string> missing;
    {
        // The capture lives only in this block, around the waking. Messages logged while the
        // manager is produced or destroyed are not examined, and the ones of interest are copied
        // into missing, which outlives the capture.
        LogCapture log;
        manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        // Other messages are passed over, so a complaint about a class outside these two groups
        // does not fail this test.
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message.find("SocialPlatforms") != std::string::npos || entry.message.find("WWW") != std::string::npos)
                missing.push_back(entry.message);
    }
    // Destroyed before the verdict, so the manager is gone whether or not the check below holds.
    Object::DestroyObject(manager);
    // front() on an empty vector would be undefined behaviour, but the text after the check is
    // evaluated only when the check fails, and then there is at least one message. Only the first
    // is printed, so a failure may stand for several classes.
    EXPECT_TRUE(missing.empty()) << missing.front();
}
