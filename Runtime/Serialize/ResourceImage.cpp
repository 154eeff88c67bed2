/*
 * Loads a resource file whole into a buffer that the image owns until its destructor, or records
 * only the path.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Logging/LogAssert.h"

ResourceImage::ResourceImage(const char* path, bool keepOnDisk) : m_Path(path)
{
    if (keepOnDisk)
        return;
    m_Size = GetFileLength(path);
    // An empty file still asks for 16 bytes, so a zero-size allocation is never requested.
    m_Data = static_cast<uint8_t*>(ZANTH_MALLOC_ALIGNED(kMemResource, m_Size == 0 ? 16 : m_Size, 16));
    File file;
    size_t read = 0;
    if (file.Open(path, kReadPermission, kSilentReturnOnOpenFail))
    {
        read = file.Read(m_Data, m_Size);
        file.Close();
    }
    if (read != m_Size)
        ZANTH_LOG_ERROR("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        ZANTH_FREE(kMemResource, m_Data);
}
