/*
 * Formats a persistent pointer's type name and splits an instance id into two ids.
 */
#include "Runtime/ObjectModel/PPtr.h"

#include <cstdio>

#include "Runtime/ObjectModel/PersistentObjectProvider.h"

PPtrTypeName::PPtrTypeName(const char* className) { std::snprintf(text, sizeof(text), "PPtr<%s>", className); }

void PPtrIDToFileAndPathID(InstanceID id, bool inSerializedFile, int32_t& fileID, int32_t& pathID)
{
    if (inSerializedFile)
    {
        LocalSerializedObjectIdentifier identifier = InstanceIDToFileAndPathID(id);
        fileID = identifier.localSerializedFileIndex;
        pathID = identifier.localIdentifierInFile;
    }
    else
    {
        // The whole instance id goes into fileID here: id -20 gives fileID -20 and pathID 0.
        fileID = id;
        pathID = 0;
    }
}
