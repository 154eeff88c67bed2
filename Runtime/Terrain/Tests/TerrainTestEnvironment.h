#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"

class Camera;
class GameObject;
class Material;
class Shader;
class TerrainData;
class TerrainInstance;

// Test-only class id, free in the class table.
inline constexpr int CLASS_TerrainChangeRecorder = 7;

// Records every "OnTerrainChanged" its game object hears, and what the terrain data's members still
// held when it heard it.
class TerrainChangeRecorder : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(TerrainChangeRecorder, Component)
public:
    explicit TerrainChangeRecorder(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault)
        : Component(label, mode)
    {
    }
    static void InitializeClass();
    std::vector<int> flags;
    std::function<void(int)> react;
};

void StartTerrainTests();

// A heightmap of size x size samples from a function of the sample coordinates (0..32766).
void FillHeights(TerrainData& data, int size, const Vector3f& scale, const std::function<int(int x, int y)>& height);

// A shader whose passes draw one flat colour, with the given properties, tags and dependencies.
std::string FlatShaderText(const char* name, const char* color, const char* properties = "", const char* tags = "",
                           const char* root = "");

class TerrainTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TerrainData& MakeTerrainData();
    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f::zero);
    TerrainChangeRecorder& AddRecorder(GameObject& gameObject);
    // A terrain of the data at the position, enabled in the terrain manager.
    TerrainInstance& MakeTerrain(TerrainData& data, const Vector3f& position);
    Camera& MakeCamera(const Vector3f& position, const Vector3f& eulerDegrees);
    Shader& MakeShader(const std::string& text, const char* mapperName = nullptr);
    template<class T>
    T& Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(object);
        m_Made.push_back(object->GetInstanceID());
        return *object;
    }

    std::vector<InstanceID> m_Made;
    std::vector<TerrainInstance*> m_Terrains;
};
