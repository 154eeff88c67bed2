#pragma once

// The registry of shader tag names and values (the texts of Tags blocks): each text gets a small id in
// order of first use; texts that differ only in ASCII case share one id.

// The id of a tag text, registered on first use.
int GetShaderTagID(const char* name);
// The text of an id in the case first registered, "<unknown tag>" for an id never issued.
const char* GetShaderTagName(int id);
// Forgets every tag; the next one registered gets id 0.
void CleanupShaderTags();
