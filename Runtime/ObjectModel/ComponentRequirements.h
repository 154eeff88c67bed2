#pragma once

#include "Foundation/Utilities/DynamicArray.h"

// A sorted set of class ids without duplicates.
typedef DynamicArray<int> ComponentClassSet;

// The fixed component rules, keyed by class id and built once from rules written with class names:
// the classes a component needs on its game object, the classes it must not share it with, and the
// classes a game object may hold more than once. A rule naming a class applies to every registered
// class derived from it; the allowed-multiple set holds exactly the named ids.

// The required set of the class (empty when none); builds the tables first if needed.
const ComponentClassSet& FindRequiredComponents(int classID);
// The conflicting set of the class (empty when none); builds the tables first if needed.
const ComponentClassSet& FindConflictingComponents(int classID);
// Whether a game object may hold more than one component of exactly this class.
bool IsClassAllowedMultiple(int classID);
// The build, run once (the class registry must be initialised).
void BuildComponentRequirementTables();
// The start-up step that allocates the tables (under the "Resource" label) and its shut-down step.
void CreateComponentRequirementTables();
void DestroyComponentRequirementTables();
