/*
 * Builds the application's folder paths; the document and cache ones first go through a recursive
 * create step, while the bundle's data path is only joined, not checked.
 */
#include "Foundation/Utilities/AppFolders.h"

#include "Foundation/Files/File.h"
#include "Foundation/Strings/PathUtility.h"
#include "Foundation/Utilities/PlatformServices.h"

namespace
{
// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateDirectoryWithParents(const EngineString& path)
{
    if (path.empty())
        return false;
    if (IsDirectoryCreated(path))
        return true;
    EngineString parent = DeleteLastPathNameComponent(path);
    // Parents come first: for a/b/c with only a present, b is made before c. An empty or unchanged
    // parent ends the recursion.
    if (!parent.empty() && parent != path && !CreateDirectoryWithParents(parent))
        return false;
    // The second test accepts a folder that something else created meanwhile.
    return CreateDirectory(path) || IsDirectoryCreated(path);
}

EngineString ExistingFolder(EngineString path)
{
    if (path.empty() || !CreateDirectoryWithParents(path))
        return EngineString();
    return path;
}
}

EngineString GetAppDataPath() { return AppendPathName(GetApplicationBundlePath(), "Data"); }

EngineString GetPersistentDataPath() { return ExistingFolder(GetDocumentsFolder()); }

EngineString GetTemporaryCachePath() { return ExistingFolder(GetSearchPathFolder(kSearchPathCaches)); }
