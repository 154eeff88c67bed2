#include "Runtime/ObjectModel/PPtr.h"

#include <cstdio>

PPtrTypeName::PPtrTypeName(const char* className) { std::snprintf(text, sizeof(text), "PPtr<%s>", className); }
