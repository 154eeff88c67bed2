/*
 * Answers which component classes need, exclude or may repeat one another, from rules written as
 * class names. The first query allocates the tables if necessary and runs the build, which turns
 * names into ids and spreads requirement and conflict rules over derived classes. Later queries
 * only search the finished sets. Because names and derivations are read once, a class registered
 * after the build gets no rules until the tables are destroyed and built again.
 */
#include "Runtime/ObjectModel/ComponentRequirements.h"

#include <algorithm>
#include <map>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
typedef std::map<int, ComponentClassSet, std::less<int>, StlAllocator<std::pair<const int, ComponentClassSet>, kMemResource>>
    ClassSetMap;

struct ComponentRequirementTables
{
    ClassSetMap required;
    ClassSetMap conflicting;
    ComponentClassSet allowedMultiple{kMemResource};
};

ComponentRequirementTables* gTables = nullptr;
bool gBuilt = false;
// Handed out by reference for a class without rules, so the lookups can return a reference in
// either case and add no map entry.
const ComponentClassSet kEmptySet(kMemResource);

ComponentRequirementTables& Tables()
{
    if (gTables == nullptr)
        CreateComponentRequirementTables();
    return *gTables;
}

// Keeps the set ascending and free of duplicates, which the binary searches here and in
// IsClassAllowedMultiple depend on. Inserting 7 into {2, 5, 9} finds index 2, appends to get {2,
// 5, 9, 7}, moves 9 up one place and writes 7 at index 2, giving {2, 5, 7, 9}.
void InsertSorted(ComponentClassSet& set, int classID)
{
    int* position = std::lower_bound(set.begin(), set.end(), classID);
    if (position != set.end() && *position == classID)
        return;
    // The position is kept as an index because push_back may move the elements, which would leave
    // the pointer dangling.
    size_t index = size_t(position - set.begin());
    set.push_back(classID);
    for (size_t i = set.size() - 1; i > index; --i)
        set[i] = set[i - 1];
    set[index] = classID;
}

void InsertInto(ClassSetMap& map, int classID, int value)
{
    auto it = map.find(classID);
    if (it == map.end())
        it = map.emplace(classID, ComponentClassSet(kMemResource)).first;
    InsertSorted(it->second, value);
}

// A rule (A, B) applies to A and every class derived from it, abstract ones included.
void ApplyRule(ClassSetMap& map, const char* className, const char* otherName)
{
    int a = Object::StringToClassID(className);
    int b = Object::StringToClassID(otherName);
    // A name that gives a negative id makes the whole rule drop out silently, so a misspelled or
    // unregistered class shows up only as a missing rule.
    if (a < 0 || b < 0)
        return;
    DynamicArray<int> derived(kMemTempAlloc);
    Object::FindAllDerivedClasses(a, derived, false);
    for (int d : derived)
        InsertInto(map, d, b);
    // The named class gets the rule as well; if the derived list already held it, InsertSorted
    // ignores the repeat.
    InsertInto(map, a, b);
}

void Require(const char* className, const char* required) { ApplyRule(Tables().required, className, required); }
void Conflict(const char* className, const char* other) { ApplyRule(Tables().conflicting, className, other); }
void AllowMultiple(const char* className)
{
    // Only this id is added, with no walk over derived classes: a class derived from a listed one
    // must be listed itself to be allowed more than once.
    int id = Object::StringToClassID(className);
    if (id >= 0)
        InsertSorted(Tables().allowedMultiple, id);
}

// Applies every pairing of the two lists; the array lengths are deduced, so a name added to a list
// needs no count changed. One class with two needs, as for TextMesh, makes two rules.
template<size_t N, size_t M>
void RequireAll(const char* const (&classes)[N], const char* const (&required)[M])
{
    for (const char* className : classes)
        for (const char* name : required)
            Require(className, name);
}

template<size_t N, size_t M>
void ConflictAll(const char* const (&classes)[N], const char* const (&others)[M])
{
    for (const char* className : classes)
        for (const char* name : others)
            Conflict(className, name);
}

const ComponentClassSet& Find(const ClassSetMap& map, int classID)
{
    auto it = map.find(classID);
    return it == map.end() ? kEmptySet : it->second;
}
} // namespace

void CreateComponentRequirementTables()
{
    if (gTables == nullptr)
        gTables = ZANTH_NEW(ComponentRequirementTables, kMemResource)();
}

void DestroyComponentRequirementTables()
{
    ZANTH_DELETE(gTables, kMemResource);
    gTables = nullptr;
    // Clearing the flag with the pointer lets a later query allocate and fill new tables; left
    // set, the build would return early and the new tables would stay empty. References returned
    // by earlier queries end with the old tables.
    gBuilt = false;
}

void BuildComponentRequirementTables()
{
    if (gBuilt)
        return;
    gBuilt = true;
    ComponentRequirementTables& tables = Tables();
    tables.required.clear();
    tables.conflicting.clear();
    tables.allowedMultiple.clear();

    static const char* const kTransform[] = {"Transform"};
    static const char* const kRenderingAndSpatial[] = {
        "Renderer", "MeshFilter", "ParticleAnimator", "EllipsoidParticleEmitter", "WorldParticleCollider",
        "ParticleSystem", "ParticleSystemRenderer", "Camera", "Light", "SpriteRenderer"};
    static const char* const kMeshParts[] = {"MeshFilter", "MeshRenderer"};
    static const char* const kSprite[] = {"SpriteRenderer"};
    static const char* const kPhysics3D[] = {"Rigidbody", "Collider", "Joint", "ConstantForce"};
    static const char* const kPhysics2D[] = {"Rigidbody2D", "Collider2D", "Joint2D"};
    static const char* const kJoints2D[] = {"SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D",
                                            "WheelJoint2D"};
    static const char* const kAudioSpatial[] = {"GUIElement", "AudioSource", "AudioListener", "AudioReverbZone"};
    static const char* const kAudioFilters[] = {"AudioLowPassFilter",  "AudioEchoFilter",   "AudioDistortionFilter",
                                                "AudioReverbFilter",   "AudioHighPassFilter", "AudioChorusFilter"};
    static const char* const kAudioBehaviour[] = {"AudioBehaviour"};
    static const char* const kTextMesh[] = {"TextMesh"};
    static const char* const kTextMeshNeeds[] = {"Transform", "MeshRenderer"};
    static const char* const kRigidbodyUsers[] = {"Joint", "ConstantForce"};
    static const char* const kRigidbody[] = {"Rigidbody"};
    static const char* const kCameraLayers[] = {"FlareLayer", "GUILayer"};
    static const char* const kCamera[] = {"Camera"};
    static const char* const kOtherMultiple[] = {
        "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource",
        "OffMeshLink", "Skybox", "ScriptBehaviour", "NetworkView", "BoxCollider", "SphereCollider",
        "CapsuleCollider", "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D",
        "PolygonCollider2D"};

    RequireAll(kRenderingAndSpatial, kTransform);
    ConflictAll(kMeshParts, kSprite);
    // Conflicts are stored only under the first class of a rule, so each pair is stated in both
    // directions. Without this line a query for SpriteRenderer would not report MeshFilter or
    // MeshRenderer. The 3D and 2D physics lists are mirrored in the same way.
    ConflictAll(kSprite, kMeshParts);
    Require("Rigidbody", "Transform");
    ConflictAll(kPhysics3D, kPhysics2D);
    RequireAll(kPhysics2D, kTransform);
    for (const char* name : kJoints2D)
        AllowMultiple(name);
    // Adds to what Joint2D got from the physics list above: rules for one class accumulate, so its
    // set holds both Transform and Rigidbody2D.
    Require("Joint2D", "Rigidbody2D");
    ConflictAll(kPhysics2D, kPhysics3D);
    RequireAll(kAudioSpatial, kTransform);
    RequireAll(kAudioFilters, kAudioBehaviour);
    RequireAll(kTextMesh, kTextMeshNeeds);
    Require("Collider", "Transform");
    RequireAll(kRigidbodyUsers, kRigidbody);
    // Requirements are not chained: this gives FlareLayer the Camera id, but not the Transform
    // that Camera needs in turn. A caller that wants the full closure has to query each required
    // class as well.
    RequireAll(kCameraLayers, kCamera);
    Require("Halo", "Transform");
    Require("Canvas", "RectTransform");
    Require("Cloth", "Transform");
    Require("ClothRenderer", "InteractiveCloth");
    Require("SkinnedCloth", "SkinnedMeshRenderer");
    for (const char* name : kOtherMultiple)
        AllowMultiple(name);
}

const ComponentClassSet& FindRequiredComponents(int classID)
{
    BuildComponentRequirementTables();
    return Find(Tables().required, classID);
}

const ComponentClassSet& FindConflictingComponents(int classID)
{
    BuildComponentRequirementTables();
    return Find(Tables().conflicting, classID);
}

bool IsClassAllowedMultiple(int classID)
{
    BuildComponentRequirementTables();
    const ComponentClassSet& set = Tables().allowedMultiple;
    const int* position = std::lower_bound(set.begin(), set.end(), classID);
    // lower_bound gives the first id not below classID, so the equality test is what tells a
    // member from a gap: in {3, 8}, asking for 5 lands on 8 and yields false.
    return position != set.end() && *position == classID;
}
