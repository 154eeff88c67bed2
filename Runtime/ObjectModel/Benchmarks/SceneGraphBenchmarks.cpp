/*
 * Times object-model operations against plain C++ loops that do comparable work: message sending
 * against a virtual call, a leaf's world matrix against a direct chain of matrix products, and the
 * manager's update pass against calling Update in a loop. Each pair of benchmarks shares one
 * scene, built on first use through a function-local static. Every scene constructor runs
 * StartScene first, because objects can only be produced once their classes are registered. The
 * scenes are never torn down here, so their objects stay alive for whichever benchmark runs next.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Math/VectorKernels.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"

// Outside an anonymous namespace, so that the plain virtual calls stay virtual calls.
namespace SceneBench
{
// Both ids must stay below kClassIDLimit, which is 235 + 1 = 236 with the present class list.
constexpr int CLASS_BenchBehaviour = 24; // free in the class table
constexpr int CLASS_BenchListener = 31;  // free in the class table
// The benchmark function names spell out 10000 and 30, so a change to kCount or kDepth needs
// matching renames.
constexpr int kCount = 10000;
constexpr int kDepth = 30;

// A behaviour with an empty update, in the Update list while enabled and active.
class BenchBehaviour : public Behaviour
{
public:
    typedef Behaviour Super;
    static constexpr int kClassID = CLASS_BenchBehaviour;
    static const char* GetClassStringStatic() { return "BenchBehaviour"; }
    explicit BenchBehaviour(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode), m_Node(this) {}
    int GetClassID() const override { return kClassID; }
    void Update() override {}
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { BaseBehaviourManager::RemoveBehaviour(m_Node); }

private:
    // The same node is handed to AddBehaviour and RemoveBehaviour, so it has to live as long as
    // the behaviour can be listed.
    UpdateListNode m_Node;
};

// A component that handles OnLayersChanged; the plain form is a virtual call on it.
class BenchListener : public Component
{
public:
    typedef Component Super;
    static constexpr int kClassID = CLASS_BenchListener;
    static const char* GetClassStringStatic() { return "BenchListener"; }
    explicit BenchListener(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    int GetClassID() const override { return kClassID; }
    // DoNotOptimize keeps the increment from being removed, which would leave the loops with
    // nothing to measure.
    virtual void OnLayersChanged() { benchmark::DoNotOptimize(++m_Count); }
    int m_Count = 0;
};

// The cast is unchecked and relies on the handler being registered under CLASS_BenchListener. It
// ends in the same virtual call as the plain loop, so the difference between the two timings is
// the cost of dispatch.
void HandleLayers(Object* receiver, int, MessageData&) { static_cast<BenchListener*>(receiver)->OnLayersChanged(); }

void StartScene()
{
    // The initializer of a local static runs once, so all three scenes can call StartScene and
    // only the first call does the work.
    static const bool started = [] {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule};
        StartEngineForTests(kModules);
        // Registered directly with Object::RegisterClass: RegisterModuleClass would fail to
        // compile, as these classes have no DeclaredClass of their own. The final false marks the
        // class as concrete.
        Object::RegisterClass(CLASS_BenchBehaviour, ClassID(Behaviour), "BenchBehaviour", int(sizeof(BenchBehaviour)),
                              &ProduceObject<BenchBehaviour>, false);
        Object::RegisterClass(CLASS_BenchListener, ClassID(Component), "BenchListener", int(sizeof(BenchListener)),
                              &ProduceObject<BenchListener>, false);
        Object::InitializeAllClasses();
        GameObject::InitializeMessageIdentifiers();
        // GameObject::InitializeClass and CreateBehaviourManagers are the steps
        // RegisterCoreClasses records as initialize callbacks; here they are called by hand.
        GameObject::InitializeClass();
        CreateBehaviourManagers();
        GameObject::RegisterMessageHandler(CLASS_BenchListener, kOnLayersChanged, &HandleLayers, 0);
        GameObject::InitializeMessageHandlers();
        return true;
    }();
    (void)started;
}

// Goes through the class id and the registered factory instead of a plain new, so T must be
// registered under T::kClassID, and the cast depends on that.
template<class T>
T& Attach(GameObject& gameObject)
{
    T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject.AddComponentInternal(component);
    return *component;
}

struct MessageScene
{
    MessageScene()
    {
        StartScene();
        for (int i = 0; i < kCount; ++i)
        {
            GameObject& gameObject = CreateGameObject("listener", "Transform", nullptr);
            listeners.push_back(&Attach<BenchListener>(gameObject));
            objects.push_back(&gameObject);
        }
    }
    // Both vectors are filled in step: listeners[i] is the component attached to objects[i].
    std::vector<GameObject*> objects;
    std::vector<BenchListener*> listeners;
};

MessageScene& GetMessageScene()
{
    // The benchmark library may call a benchmark function several times to settle the iteration
    // count; the static keeps that from creating another 10000 objects each time.
    static MessageScene scene;
    return scene;
}

void BM_SendMessageAnyTo10000GameObjects(benchmark::State& state)
{
    MessageScene& scene = GetMessageScene();
    MessageData data;
    for (auto _ : state)
        for (GameObject* gameObject : scene.objects)
            gameObject->SendMessageAny(kOnLayersChanged, data);
    // One iteration visits all kCount objects, so the reported rate is per object: 50 iterations
    // count as 500000 items.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SendMessageAnyTo10000GameObjects);

// The baseline for the message benchmark, calling the same listeners without the lookup.
void BM_VirtualCallTo10000Components(benchmark::State& state)
{
    MessageScene& scene = GetMessageScene();
    for (auto _ : state)
        for (BenchListener* listener : scene.listeners)
            listener->OnLayersChanged();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VirtualCallTo10000Components);

// A single line of transforms, each the child of the one before, so front() is the root and back()
// the leaf.
struct ChainScene
{
    ChainScene()
    {
        StartScene();
        GameObject* parent = nullptr;
        for (int i = 0; i < kDepth; ++i)
        {
            GameObject& gameObject = CreateGameObject("level", "Transform", nullptr);
            Transform& transform = gameObject.GetTransform();
            // The first angle grows with the level, for example 0.01 * 10 = 0.1 at level 10, so
            // the local rotations differ along the chain.
            transform.SetLocalTRS(EulerToQuaternion(Vector3f(0.01f * float(i), 0.02f, 0.0f)), Vector3f(0.5f, 0.1f, 0.0f),
                                  Vector3f(1.0f, 1.0f, 1.0f));
            // The local values are set before parenting, and kLocalPositionStays keeps them as
            // given. Level 0 has no parent.
            if (parent != nullptr)
                transform.SetParent(parent->GetTransformComponent(), Transform::kLocalPositionStays);
            chain.push_back(&transform);
            parent = &gameObject;
        }
    }
    std::vector<Transform*> chain;
};

ChainScene& GetChainScene()
{
    static ChainScene scene;
    return scene;
}

void BM_WorldMatrixOf30DeepLeafAfterRootMove(benchmark::State& state)
{
    ChainScene& scene = GetChainScene();
    Transform& root = *scene.chain.front();
    Transform& leaf = *scene.chain.back();
    Matrix4x4f world;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        // Moving the root in each iteration changes the matrix of every level below it, so the
        // leaf's result from the previous iteration cannot simply be reused.
        root.SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        leaf.CalculateLocalToWorldMatrix(world);
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_WorldMatrixOf30DeepLeafAfterRootMove);

void BM_DirectProductOf30LocalMatrices(benchmark::State& state)
{
    ChainScene& scene = GetChainScene();
    std::vector<Matrix4x4f> locals(kDepth);
    // The local matrices are copied before the timed loop, which leaves only the multiplications
    // to be measured.
    for (int i = 0; i < kDepth; ++i)
        scene.chain[i]->GetLocalMatrix(locals[i]);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        // Writes the x translation, the counterpart of SetLocalPosition on the root.
        locals[0].Get(0, 3) = x;
        Matrix4x4f world = locals[0];
        // Starts at 1 because world already holds the root's matrix: 30 matrices take 29 products.
        for (int i = 1; i < kDepth; ++i)
        {
            // A separate result keeps world from being overwritten while it is still an input.
            Matrix4x4f product;
            MultiplyMatrices4x4SSE2(&world, &locals[i], &product);
            world = product;
        }
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_DirectProductOf30LocalMatrices);

struct BehaviourScene
{
    BehaviourScene()
    {
        StartScene();
        // All 10000 behaviours sit on one game object, unlike the message scene with one listener
        // per object.
        GameObject& gameObject = CreateGameObject("behaviours", "Transform", nullptr);
        for (int i = 0; i < kCount; ++i)
            behaviours.push_back(&Attach<BenchBehaviour>(gameObject));
    }
    std::vector<Behaviour*> behaviours;
};

BehaviourScene& GetBehaviourScene()
{
    static BehaviourScene scene;
    return scene;
}

void BM_UpdatePassOver10000Behaviours(benchmark::State& state)
{
    // Called only to make sure the behaviours exist; the manager reaches them through its own
    // list, not through this scene's vector.
    GetBehaviourScene();
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_UpdatePassOver10000Behaviours);

// The baseline for the update pass: the same behaviours called through Behaviour pointers, without
// the manager's list.
void BM_VirtualUpdateOver10000Behaviours(benchmark::State& state)
{
    BehaviourScene& scene = GetBehaviourScene();
    for (auto _ : state)
        for (Behaviour* behaviour : scene.behaviours)
            behaviour->Update();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VirtualUpdateOver10000Behaviours);
} // namespace SceneBench
