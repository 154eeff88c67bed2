/*
 * Records share, compose and mail requests as ShownSheet entries instead of opening system sheets.
 * Text-only shares take the picture path with no bytes, and both service calls meet in Compose,
 * which chooses an alert or a compose sheet from the services given to Script. A compose sheet
 * with both callback names also queues a result, which waits until TakeResults empties the queue.
 * Records, results and spinner state live in one shared object until Reset.
 */
#include "Platform/ShareKit/ShareKit.h"

#include <algorithm>

#include "Foundation/Logging/LogMessage.h"

namespace ShareKit
{
namespace
{
// The index is the activity code, so the order must match ActivityType: entry 4 is "Mail" because
// kMail is 4. A new code needs a new entry at the same place.
const char* const kActivityNames[] = {
    "PostToFacebook",   "PostToTwitter",    "PostToWeibo", "Message",         "Mail",
    "Print",            "CopyToPasteboard", "AssignToContact", "SaveToCameraRoll", "AddToReadingList",
    "PostToFlickr",     "PostToVimeo",      "PostToTencentWeibo", "AirDrop",
};

// Building a std::string from a null pointer is undefined, so null becomes empty here.
std::string Text(const char* s) { return s != nullptr ? s : ""; }
} // namespace

Sheets& Sheets::Get()
{
    static Sheets kit;
    return kit;
}

const char* Sheets::ActivityName(int32_t code)
{
    // The bound comes from the table itself: with 14 entries, 13 gives "AirDrop", while 14 and -1
    // give the empty name.
    return code >= 0 && code < int32_t(sizeof(kActivityNames) / sizeof(kActivityNames[0])) ? kActivityNames[code] : "";
}

void Sheets::ShareOnlyText(const char* text, const char* subject, const int32_t* codes, int32_t codeCount)
{
    ShareImgUseBytes(text, subject, nullptr, 0, codes, codeCount);
}

void Sheets::ShareImgUseBytes(const char* text, const char* subject, const uint8_t* bytes, int32_t byteCount,
                              const int32_t* codes, int32_t codeCount)
{
    ShownSheet sheet;
    sheet.kind = "share";
    sheet.text = Text(text);
    sheet.subject = Text(subject);
    sheet.hasImage = bytes != nullptr && byteCount > 0;
    // A null list skips the loop whatever codeCount says.
    for (int32_t i = 0; codes != nullptr && i < codeCount; ++i)
        if (ActivityName(codes[i])[0] != '\0')
            sheet.excluded.emplace_back(ActivityName(codes[i]));
    // The system refuses an empty item: nothing is offered without a text or a picture.
    if (sheet.text.empty() && !sheet.hasImage)
    {
        PrintConsole("Share: nothing to share\n");
        return;
    }
    // Logged before the push below, which moves the text out of the sheet.
    PrintConsole("Share (no share sheet on this system): %s%s\n", sheet.text.c_str(), sheet.hasImage ? " [picture]" : "");
    m_Shown.push_back(std::move(sheet));
}

void Sheets::ShareMessageToService(const char* text, int32_t service, const char* errorMessage,
                                   const char* objectName, const char* methodName)
{
    Compose(text, false, service, errorMessage, objectName, methodName);
}

void Sheets::ShareImgToService(const char* text, const uint8_t* bytes, int32_t byteCount, int32_t service,
                               const char* errorMessage, const char* objectName, const char* methodName)
{
    Compose(text, bytes != nullptr && byteCount > 0, service, errorMessage, objectName, methodName);
}

void Sheets::Compose(const char* text, bool image, int32_t service, const char* errorMessage, const char* objectName,
                     const char* methodName)
{
    ShownSheet sheet;
    sheet.text = Text(text);
    sheet.hasImage = image;
    // Stored before the check, so an alert also records the code that was refused.
    sheet.service = service;
    // A code outside 0-3 names no service and so is unavailable.
    const bool available = service >= 0 && service <= 3 &&
                           std::find(m_Available.begin(), m_Available.end(), service) != m_Available.end();
    if (!available)
    {
        // The alert carries the caller's error message in place of the post's text, and the return
        // skips the result queue, so the named object gets no answer.
        sheet.kind = "alert";
        sheet.subject = "Error";
        sheet.text = Text(errorMessage);
        PrintConsole("Error: %s\n", sheet.text.c_str());
        m_Shown.push_back(std::move(sheet));
        return;
    }
    sheet.kind = "compose";
    m_Shown.push_back(std::move(sheet));
    // Reported back only when both names are given.
    if (objectName != nullptr && objectName[0] != '\0' && methodName != nullptr && methodName[0] != '\0')
        m_Results.push_back({objectName, methodName, m_Posts ? kPostDone : kPostCancelled});
}

void Sheets::OpenMailComposer(const char* address, const char* subject, const char* body, bool html)
{
    ShownSheet sheet;
    sheet.kind = "mail";
    sheet.subject = Text(subject);
    sheet.text = Text(body);
    (void)html;
    PrintConsole("Mail to %s (no mail composer on this system): %s\n", Text(address).c_str(), sheet.subject.c_str());
    m_Shown.push_back(std::move(sheet));
}

void Sheets::InitProgressBar(float x, float y)
{
    (void)x, (void)y;
    // One spinner: the earlier one goes with its replacement, so none is left on screen unreachable.
    ++m_Spinners;
    // A new spinner starts hidden even if the earlier one was showing, while the network mark goes
    // on at once.
    m_SpinnerShown = false;
    m_NetworkActivity = true;
}

void Sheets::ShowProgressBar()
{
    // The count grows with each InitProgressBar and hiding never lowers it, so a hidden spinner
    // can be shown again.
    if (m_Spinners > 0)
        m_SpinnerShown = true;
}

void Sheets::HideProgressBar()
{
    m_SpinnerShown = false;
    m_NetworkActivity = false;
}

void Sheets::Script(std::vector<int32_t> availableServices, bool posts)
{
    // Replaces the earlier list; services from a previous call do not stay available.
    m_Available = std::move(availableServices);
    m_Posts = posts;
}

// Assigning a fresh object also drops the scripted services and sets posting back to true.
void Sheets::Reset()
{
    *this = Sheets();
}

std::vector<ComposeResult> Sheets::TakeResults()
{
    std::vector<ComposeResult> results;
    // The swap leaves the member empty, so each result is handed out once.
    results.swap(m_Results);
    return results;
}
} // namespace ShareKit
