/*
 * Keeps one upload-credential provider for the whole program in a slot that the getter reads and
 * the setter changes.
 */
#include "ScriptApi/Analytics/UploadCredential.h"

#include "Foundation/Utilities/DoorSlot.h"

namespace ZanthEngine::Analytics
{
namespace
{
DoorSlot<IUploadCredential> g_uploadCredential;
} // namespace

IUploadCredential& GetIUploadCredential() { return g_uploadCredential.Get(); }
void SetIUploadCredential(IUploadCredential* credential) { g_uploadCredential.Set(credential); }
} // namespace ZanthEngine::Analytics
