#pragma once

// Our own layer for the system's share sheet, the social compose sheets, the mail composer and the
// spinner over the game view. On this system a share is logged; no social service is available, so a
// compose sheet shows the caller's error alert (logged) instead. Tests make services available and
// choose whether the player posts or cancels. A compose sheet's result is a message (object, method,
// "Done" or "Cancelled") handed to the native-to-script queue when the frame delivers the kit's
// results, as the system's completion would be.

#include <cstdint>
#include <string>
#include <vector>

namespace ShareKit
{
// Activity codes of the share sheet, 0 to 13.
enum ActivityType
{
    kPostToFacebook = 0,
    kPostToTwitter,
    kPostToWeibo,
    kMessage,
    kMail,
    kPrint,
    kCopyToPasteboard,
    kAssignToContact,
    kSaveToCameraRoll,
    kAddToReadingList,
    kPostToFlickr,
    kPostToVimeo,
    kPostToTencentWeibo,
    kAirDrop,
};

// Compose-sheet services, 0 to 3.
enum SocialService
{
    kTwitter = 0,
    kFacebook,
    kSinaWeibo,
    kTencentWeibo,
};

inline constexpr const char* kPostDone = "Done";
inline constexpr const char* kPostCancelled = "Cancelled";

// A sheet as it was offered.
struct ShownSheet
{
    std::string kind; // "share", "compose", "alert", "mail"
    std::string text;
    std::string subject;
    bool hasImage = false;
    // Share sheets: the activity names excluded (codes outside 0-13 are skipped).
    std::vector<std::string> excluded;
    int service = -1;
};

// A compose sheet's answer for the native-to-script queue.
struct ComposeResult
{
    std::string objectName;
    std::string methodName;
    std::string text;
};

class Sheets
{
public:
    static Sheets& Get();

    void ShareOnlyText(const char* text, const char* subject, const int32_t* codes, int32_t codeCount);
    void ShareImgUseBytes(const char* text, const char* subject, const uint8_t* bytes, int32_t byteCount,
                          const int32_t* codes, int32_t codeCount);
    void ShareMessageToService(const char* text, int32_t service, const char* errorMessage, const char* objectName,
                               const char* methodName);
    void ShareImgToService(const char* text, const uint8_t* bytes, int32_t byteCount, int32_t service,
                           const char* errorMessage, const char* objectName, const char* methodName);
    void OpenMailComposer(const char* address, const char* subject, const char* body, bool html);

    // The one spinner: a new one replaces the old; it is off until shown, and hiding it switches the
    // network activity mark off too.
    void InitProgressBar(float x, float y);
    void ShowProgressBar();
    void HideProgressBar();
    bool IsSpinnerShown() const { return m_SpinnerShown; }
    bool IsNetworkActivityShown() const { return m_NetworkActivity; }
    int GetSpinnerCount() const { return m_Spinners; }

    // The activity name of a code; empty outside 0-13.
    static const char* ActivityName(int32_t code);

    // Tests: which services are available and whether the player posts (true) or cancels.
    void Script(std::vector<int32_t> availableServices, bool posts);
    const std::vector<ShownSheet>& Shown() const { return m_Shown; }
    void Reset();

    // The results since the last call, for the frame to hand to the native-to-script queue.
    std::vector<ComposeResult> TakeResults();

private:
    void Compose(const char* text, bool image, int32_t service, const char* errorMessage, const char* objectName,
                 const char* methodName);

    std::vector<int32_t> m_Available;
    bool m_Posts = true;
    std::vector<ShownSheet> m_Shown;
    std::vector<ComposeResult> m_Results;
    bool m_SpinnerShown = false;
    bool m_NetworkActivity = false;
    int m_Spinners = 0;
};
} // namespace ShareKit
