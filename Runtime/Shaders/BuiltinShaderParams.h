#pragma once

// The names of the values the engine maintains for shader programs: five tables whose position is the
// value's index in the device's built-in state, with the aliases older shader code uses.

enum
{
    kBuiltinVectorParamCount = 118,
    kBuiltinMatrixParamCount = 15,
    kBuiltinTexEnvParamCount = 14,
    kBuiltinPerDrawMatrixParamCount = 15,
    kBuiltinPerDrawExtraParamCount = 1,
};

// Builds the sorted name lookups; called once before the first lookup.
void BuildBuiltinParamTables();
// Frees the name lookups.
void ReleaseBuiltinParamTables();

// True when name is in that table (canonical or alias); the index goes to *outIndex when given, which is
// left untouched otherwise. Lookups build the tables when they are missing.
bool IsBuiltinVectorParam(const char* name, int* outIndex);
bool IsBuiltinMatrixParam(const char* name, int* outIndex);
bool IsBuiltinTexEnvParam(const char* name, int* outIndex);
bool IsBuiltinPerDrawMatrixParam(const char* name, int* outIndex);
bool IsBuiltinPerDrawExtraParam(const char* name, int* outIndex);

// The canonical name of an index (no range check: pass indices from the lookups or from tagged ids).
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
const char* GetBuiltinPerDrawMatrixParamName(int index);
