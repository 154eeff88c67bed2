#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Math/Color.h"
#include "Tools/DataBuilder/ReplacedFile.h"

class Texture2D;

// The data builder's files and the objects it makes for them.

template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// One data file: its writer and the objects added under their local ids, so that other files can
// refer to them.
class DataFile
{
public:
    // The path other files name this one by, and the file name it is written to in the data folder.
    DataFile(std::string referencePath, std::string fileName)
        : m_ReferencePath(std::move(referencePath)), m_FileName(std::move(fileName))
    {
    }

    int32_t Add(Object& object)
    {
        const int32_t localID = m_NextID++;
        AddAt(localID, object);
        return localID;
    }
    void AddAt(int32_t localID, Object& object)
    {
        m_Writer.AddObject(localID, object);
        Record(localID, object);
    }
    // An object the writer got from elsewhere (the script writers).
    void Record(int32_t localID, Object& object) { m_Added.emplace_back(object.GetInstanceID(), localID); }
    int32_t NextID() { return m_NextID++; }

    // Pointers to the other file's objects are written as references into it.
    void ReferTo(const DataFile& other)
    {
        const int32_t file = m_Writer.AddExternalReference(other.m_ReferencePath.c_str());
        for (const auto& [instanceID, localID] : other.m_Added)
            m_Writer.MapInstanceID(instanceID, file, localID);
    }
    // Replaces the file whole (see ReplaceFile).
    bool Write(const std::string& folder)
    {
        return ReplaceFile(folder + "/" + m_FileName, [this](const std::string& temporary) { return m_Writer.WriteToFile(temporary.c_str()); });
    }
    SerializedFileWriter& Writer() { return m_Writer; }

private:
    std::string m_ReferencePath;
    std::string m_FileName;
    SerializedFileWriter m_Writer;
    std::vector<std::pair<InstanceID, int32_t>> m_Added;
    int32_t m_NextID = 1;
};

// Objects made for the files; destroyed when the data is written. Not named after the camera's Scene:
// two classes of one name in one program take each other's destructor.
class MadeObjects
{
public:
    ~MadeObjects()
    {
        for (GameObject* root : m_Roots)
            DestroyObjectImmediate(root);
        for (Object* object : m_Objects)
            Object::DestroyObject(object);
    }
    // A root game object made elsewhere, destroyed with the rest.
    void KeepRoot(GameObject* root) { m_Roots.push_back(root); }
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // A root game object with a transform at the position, both added to the file.
    GameObject& AddGameObject(DataFile& file, const char* name, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        gameObject.GetTransform().SetPosition(position);
        m_Roots.push_back(&gameObject);
        file.Add(gameObject);
        file.Add(gameObject.GetTransform());
        return gameObject;
    }
    // A game object under the parent at the local position, destroyed with it.
    GameObject& AddChild(DataFile& file, const char* name, Transform& parent, const Vector3f& localPosition)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        gameObject.GetTransform().SetParent(&parent, false);
        gameObject.GetTransform().SetLocalPosition(localPosition);
        file.Add(gameObject);
        file.Add(gameObject.GetTransform());
        return gameObject;
    }
    template<class T>
    T& AddComponent(DataFile& file, GameObject& gameObject)
    {
        T* component = static_cast<T*>(::AddComponent(gameObject, T::kClassID, nullptr, nullptr));
        file.Add(*component);
        return *component;
    }

private:
    std::vector<Object*> m_Objects;
    std::vector<GameObject*> m_Roots;
};

// The file's text; false, logged, when it cannot be read.
bool ReadText(const std::string& path, EngineString& text);

// An RGBA32 texture whose pixels come from the function of (x, y), kept by the made objects.
Texture2D* MakeImage(MadeObjects& scene, const char* name, int width, int height,
                     const std::function<ColorRGBA32(int x, int y)>& pixel);
