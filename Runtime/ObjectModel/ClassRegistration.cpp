#include "Runtime/ObjectModel/ClassRegistration.h"

#include <utility>

#include "Runtime/Foundation/Utilities/EngineModules.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/ClassTable.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
// A built class passes its own RegisterClass and, where it has them, its initialize, post-initialize
// and cleanup functions (message handlers are registered from initialize).
void RegisterCore(int classID, ClassCallback* registerClass, ClassCallback* initialize = nullptr,
                  ClassCallback* postInitialize = nullptr, ClassCallback* cleanup = nullptr)
{
    Object::RegisterClassCallbacks(classID, registerClass, initialize, postInitialize, cleanup);
}

void RegisterRemainingTableClasses();
} // namespace

void RegisterAllClasses()
{
    // The core classes, in their fixed order. A class that is built replaces its table registration
    // here with its own RegisterClass.
    RegisterCore(ClassID(GameObject), &GameObject::RegisterClass, &GameObject::InitializeClass, nullptr, &GameObject::CleanupClass);
    RegisterCore(ClassID(Component), &Component::RegisterClass);
    RegisterCore(ClassID(LevelGameManager), &LevelGameManager::RegisterClass);
    RegisterCore(ClassID(Transform), &Transform::RegisterClass);
    RecordCoreManagerClassCallbacks(ClassID(TimeManager), &RegisterTableClass<ClassID(TimeManager)>);
    RegisterCore(ClassID(GlobalGameManager), &GlobalGameManager::RegisterClass);
    RegisterCore(ClassID(Behaviour), &Behaviour::RegisterClass, &CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers);
    RegisterCore(ClassID(GameManager), &GameManager::RegisterClass);
    RegisterCore(ClassID(ParticleAnimator), &RegisterTableClass<ClassID(ParticleAnimator)>);
    RegisterCore(ClassID(InputManager), &RegisterTableClass<ClassID(InputManager)>);
    RegisterCore(ClassID(EllipsoidParticleEmitter), &RegisterTableClass<ClassID(EllipsoidParticleEmitter)>);
    RegisterCore(ClassID(Pipeline), &RegisterTableClass<ClassID(Pipeline)>);
    RegisterCore(ClassID(EditorExtension), &EditorExtension::RegisterClass);
    RegisterCore(ClassID(Camera), &RegisterTableClass<ClassID(Camera)>);
    RegisterCore(ClassID(Material), &RegisterTableClass<ClassID(Material)>);
    RegisterCore(ClassID(Mesh), &RegisterTableClass<ClassID(Mesh)>);
    RegisterCore(ClassID(MeshRenderer), &RegisterTableClass<ClassID(MeshRenderer)>);
    RegisterCore(ClassID(MeshFilter), &RegisterTableClass<ClassID(MeshFilter)>);
    RegisterCore(ClassID(Renderer), &RegisterTableClass<ClassID(Renderer)>);
    RegisterCore(ClassID(ParticleRenderer), &RegisterTableClass<ClassID(ParticleRenderer)>);
    RegisterCore(ClassID(Texture), &RegisterTableClass<ClassID(Texture)>);
    RegisterCore(ClassID(Texture2D), &RegisterTableClass<ClassID(Texture2D)>);
    RegisterCore(ClassID(SceneSettings), &RegisterTableClass<ClassID(SceneSettings)>);
    RegisterCore(ClassID(OcclusionPortal), &RegisterTableClass<ClassID(OcclusionPortal)>);
    RegisterCore(ClassID(Skybox), &RegisterTableClass<ClassID(Skybox)>);
    RecordCoreManagerClassCallbacks(ClassID(QualitySettings), &RegisterTableClass<ClassID(QualitySettings)>);
    RegisterCore(ClassID(Shader), &RegisterTableClass<ClassID(Shader)>);
    RegisterCore(ClassID(TextAsset), &RegisterTableClass<ClassID(TextAsset)>);
    RegisterCore(ClassID(ComputeShader), &RegisterTableClass<ClassID(ComputeShader)>);
    RegisterCore(ClassID(WorldParticleCollider), &RegisterTableClass<ClassID(WorldParticleCollider)>);
    RegisterCore(ClassID(TagManager), &TagManager::RegisterClass);
    RegisterCore(ClassID(RenderTexture), &RegisterTableClass<ClassID(RenderTexture)>);
    RegisterCore(ClassID(MeshParticleEmitter), &RegisterTableClass<ClassID(MeshParticleEmitter)>);
    RegisterCore(ClassID(ParticleEmitter), &RegisterTableClass<ClassID(ParticleEmitter)>);
    RegisterCore(ClassID(Cubemap), &RegisterTableClass<ClassID(Cubemap)>);
    RegisterCore(ClassID(GUILayer), &RegisterTableClass<ClassID(GUILayer)>);
    RegisterCore(ClassID(ScriptMapper), &RegisterTableClass<ClassID(ScriptMapper)>);
    RegisterCore(ClassID(TrailRenderer), &RegisterTableClass<ClassID(TrailRenderer)>);
    RegisterCore(ClassID(DelayedCallManager), &DelayedCallManager::RegisterClass);
    RegisterCore(ClassID(TextMesh), &RegisterTableClass<ClassID(TextMesh)>);
    RegisterCore(ClassID(Light), &RegisterTableClass<ClassID(Light)>);
    RegisterCore(ClassID(CGProgram), &RegisterTableClass<ClassID(CGProgram)>);
    RegisterCore(ClassID(LightProbes), &RegisterTableClass<ClassID(LightProbes)>);
    RecordCoreManagerClassCallbacks(ClassID(ResourceManager), &RegisterTableClass<ClassID(ResourceManager)>);
    RegisterCore(ClassID(Texture3D), &RegisterTableClass<ClassID(Texture3D)>);
    RegisterCore(ClassID(Projector), &RegisterTableClass<ClassID(Projector)>);
    RegisterCore(ClassID(LineRenderer), &RegisterTableClass<ClassID(LineRenderer)>);
    RegisterCore(ClassID(Flare), &RegisterTableClass<ClassID(Flare)>);
    RegisterCore(ClassID(Halo), &RegisterTableClass<ClassID(Halo)>);
    RegisterCore(ClassID(LensFlare), &RegisterTableClass<ClassID(LensFlare)>);
    RegisterCore(ClassID(FlareLayer), &RegisterTableClass<ClassID(FlareLayer)>);
    RegisterCore(ClassID(HaloLayer), &RegisterTableClass<ClassID(HaloLayer)>);
    RegisterCore(ClassID(HaloManager), &RegisterTableClass<ClassID(HaloManager)>);
    RecordCoreManagerClassCallbacks(ClassID(PreloadData), &RegisterTableClass<ClassID(PreloadData)>);
    RegisterCore(ClassID(LightmapSettings), &RegisterTableClass<ClassID(LightmapSettings)>);
    RegisterCore(ClassID(RenderSettings), &RegisterTableClass<ClassID(RenderSettings)>);
    RegisterCore(ClassID(NamedObject), &NamedObject::RegisterClass);
    RegisterCore(ClassID(GUIText), &RegisterTableClass<ClassID(GUIText)>);
    RegisterCore(ClassID(GUITexture), &RegisterTableClass<ClassID(GUITexture)>);
    RegisterCore(ClassID(Font), &RegisterTableClass<ClassID(Font)>);
    RegisterCore(ClassID(GUIElement), &RegisterTableClass<ClassID(GUIElement)>);
    RegisterCore(ClassID(SkinnedMeshRenderer), &RegisterTableClass<ClassID(SkinnedMeshRenderer)>);
    RecordCoreManagerClassCallbacks(ClassID(BuildSettings), &RegisterTableClass<ClassID(BuildSettings)>);
    RegisterCore(ClassID(AssetBundle), &RegisterTableClass<ClassID(AssetBundle)>);
    RegisterCore(ClassID(OcclusionArea), &RegisterTableClass<ClassID(OcclusionArea)>);
    RegisterCore(ClassID(ParticleSystem), &RegisterTableClass<ClassID(ParticleSystem)>);
    RegisterCore(ClassID(ParticleSystemRenderer), &RegisterTableClass<ClassID(ParticleSystemRenderer)>);
    RegisterCore(ClassID(GraphicsSettings), &RegisterTableClass<ClassID(GraphicsSettings)>);
    RecordCoreManagerClassCallbacks(ClassID(PlayerSettings), &RegisterTableClass<ClassID(PlayerSettings)>);
    RegisterCore(ClassID(SubstanceArchive), &RegisterTableClass<ClassID(SubstanceArchive)>);
    RegisterCore(ClassID(ProceduralMaterial), &RegisterTableClass<ClassID(ProceduralMaterial)>);
    RegisterCore(ClassID(ProceduralTexture), &RegisterTableClass<ClassID(ProceduralTexture)>);
    RegisterCore(ClassID(LODGroup), &RegisterTableClass<ClassID(LODGroup)>);
    RegisterCore(ClassID(LightProbeGroup), &RegisterTableClass<ClassID(LightProbeGroup)>);
    RegisterCore(ClassID(WindZone), &RegisterTableClass<ClassID(WindZone)>);
    RegisterCore(ClassID(ScriptAsset), &RegisterTableClass<ClassID(ScriptAsset)>);
    RegisterCore(ClassID(ScriptClassManager), &RegisterTableClass<ClassID(ScriptClassManager)>);
    RegisterCore(ClassID(ScriptBehaviour), &RegisterTableClass<ClassID(ScriptBehaviour)>);
    RegisterCore(ClassID(NetworkView), &RegisterTableClass<ClassID(NetworkView)>);
    RegisterCore(ClassID(NetworkManager), &RegisterTableClass<ClassID(NetworkManager)>);
    RegisterCore(ClassID(MasterServerInterface), &RegisterTableClass<ClassID(MasterServerInterface)>);
    RegisterCore(ClassID(SpriteRenderer), &RegisterTableClass<ClassID(SpriteRenderer)>);
    RegisterCore(ClassID(Sprite), &RegisterTableClass<ClassID(Sprite)>);
    RegisterCore(ClassID(SparseTexture), &RegisterTableClass<ClassID(SparseTexture)>);

    RegisterEngineModuleClasses();
    RegisterRemainingTableClasses();
}

namespace
{
// One register function per table id, so the callback table holds plain functions.
template<int Index>
void RegisterTableIndex()
{
    RegisterClassFromTable(GetClassTable()[Index].classID);
}

// A table id for which neither the core list nor a module recorded callbacks gets the table's registration.
template<int... Indices>
void RecordMissing(std::integer_sequence<int, Indices...>)
{
    static ClassCallback* const functions[] = {&RegisterTableIndex<Indices>...};
    for (int i = 0; i < int(sizeof...(Indices)); ++i)
    {
        int classID = GetClassTable()[i].classID;
        if (Object::HasClassCallbacks(classID))
            continue;
        Object::RegisterClassCallbacks(classID, functions[i], nullptr, nullptr, nullptr);
    }
}

void RegisterRemainingTableClasses() { RecordMissing(std::make_integer_sequence<int, kClassTableSize>()); }
} // namespace
