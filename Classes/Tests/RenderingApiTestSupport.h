#pragma once

// What the rendering API tests share: the player's engine, a script manager that knows the engine API's
// classes (so engine objects get their managed wrappers), and objects that go when the test ends.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Object.h"

namespace ZanthEngine
{
struct Material;
struct Mesh;
struct Texture2D;
struct Vector3;
} // namespace ZanthEngine

class GfxDeviceGLES30;
class Material;
class TimeManager;
class ScriptClassManager;

namespace RenderingApiTesting
{
// A white quad through the engine API: the corners counter-clockwise from the bottom left, the texture
// across it once.
ZanthEngine::Mesh* NewWhiteQuadMesh(const ZanthEngine::Vector3 (&corners)[4]);

// A rectangle of the frame in world units (the main camera's: 16 pixels a unit, the origin at the
// centre) and its colour.
struct ExpectedRect
{
    float left, bottom, right, top;
    int r, g, b;
};
// Every pixel of the test context's frame against the rectangles (later ones on top) over black; pixels
// on a rectangle's edge may be either colour. Answers the number of pixels that differ.
int CountPixelsOff(std::initializer_list<ExpectedRect> rects);

// "Class: message" of what the call raised, "" when it raised nothing.
template<class F>
std::string Raised(F call)
{
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        return std::string(exception->klass->name) + ": " + Script::ToUTF8(exception->get_Message()).c_str();
    }
    return "";
}

class RenderingApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartPlayerEngineOnce(); }
    void SetUp() override;
    void TearDown() override;

    // Made through the factory with an instance id; destroyed after the test.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Keep(object);
        return object;
    }
    GameObject& MakeGameObject(const char* name);
    template<class T>
    T* AddComponentTo(GameObject& gameObject)
    {
        return static_cast<T*>(AddComponentOfClass(gameObject, T::kClassID));
    }
    // The managed wrapper of an engine object, as the managed class M.
    template<class M>
    static M* Wrap(Object* object)
    {
        return reinterpret_cast<M*>(WrapObject(object));
    }
    void Keep(Object* object) { m_Made.push_back(object->GetInstanceID()); }

    // The headless OpenGL ES 3 device made current for frames of the test context's size; null without one.
    static GfxDeviceGLES30* StartHeadlessFrames();
    // A material of the built-in sprite shader, destroyed after the test.
    Material* SpriteMaterial();
    // A copy of the sprite material in the colour over a white texture; the source is read once a test.
    ZanthEngine::Material* ColouredMaterial(float r, float g, float b);
    // A main camera 4 units tall over the frame's 64 pixels, 10 in front of the origin, clearing to black.
    GameObject& MakeMainCamera();
    // A clock the test sets: a new time manager in the manager context until the test ends.
    TimeManager* UseTestClock();

    // Images besides the engine API's that the script manager lists; set before SetUp.
    std::vector<const char*> extraAssemblies;
    ScriptClassManager* manager = nullptr;
    // What the manager's wake-up logged.
    std::vector<std::string> wakeUpLog;

private:
    static System::Object* WrapObject(Object* object);
    Material* m_SpriteSource = nullptr;
    ZanthEngine::Texture2D* m_White = nullptr;
    Component* AddComponentOfClass(GameObject& gameObject, int classID);
    std::vector<InstanceID> m_Made;
    Object* m_PreviousClock = nullptr;
    bool m_ClockSwapped = false;
};
} // namespace RenderingApiTesting
