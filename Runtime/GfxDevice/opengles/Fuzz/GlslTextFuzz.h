#pragma once

#include <cstddef>
#include <cstdint>

// Runs a program text from outside (a shader asset) through every text step the GLSL programs apply
// before GL sees it: block extraction, fog patching in every mode and form, precision insertion.
void FuzzGlslText(const uint8_t* data, size_t size);
