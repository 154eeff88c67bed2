#pragma once

// The backend client's script behaviours and its settings asset, as managed classes of the image
// "Game.dll" (registered by the backend module's start-up):
//   GemStackSettings (GemStackSettingsObject here): the scriptable settings asset in the resources.
//   GemStackZanth: the session's platform on a game object of the first scene; starts the session,
//     drains the main-thread queue every frame, passes pause, resume and destruction on.
//   GemStackTestUI: the diagnostic console behaviour (GemStackTestUI.h).

#include <memory>
#include <string>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

class GemStackPlatform;
struct GemStackSettings;

struct GemStackSettingsObject : ZanthEngine::ScriptableObject
{
    System::String* sdkVersion;
    System::String* apiKey;
    System::String* apiSecret;
    bool previewBuild;
    bool debugBuild;
    // The diagnostic console's test login (one value for name and password).
    System::String* consoleTestAccount;
    // The deployment's address templates ("{key}" for the api key); empty keeps the built-in ones.
    System::String* previewServiceUrlTemplate;
    System::String* liveServiceUrlTemplate;

    // The defaults of a new object: empty key and secret, the preview service.
    void Ctor();
    // The settings the session reads, copied out of the asset.
    std::shared_ptr<GemStackSettings> ToSettings();

    ZANTH_MANAGED_CLASS(GemStackSettingsObject);
};

struct GemStackZanth : ZanthEngine::ScriptBehaviour
{
    void Start();
    void Update();
    void OnApplicationPause(bool paused);
    void OnDestroy();
    // Safety net for a behaviour that never got its OnDestroy.
    void Finalize();

    System::String* get_DeviceType();
    System::String* get_DeviceId();
    System::String* get_Platform();
    bool get_ExtraDebug();
    System::String* get_ServiceUrl();
    int32_t get_RequestTimeoutSeconds();
    void set_RequestTimeoutSeconds(int32_t value);
    System::String* get_SDK();

    // The protected credential store (internal calls of the backend module).
    static System::String* CredentialRead(System::String* name);
    static void CredentialWrite(System::String* name, System::String* value);

    // The native platform of this behaviour; null before Start and after OnDestroy.
    GemStackPlatform* NativePlatform() { return m_Platform; }

    ZANTH_MANAGED_CLASS(GemStackZanth);

private:
    GemStackPlatform& Platform();
    GemStackPlatform* m_Platform;
};

namespace GemStackBinding
{
// The image the backend's managed classes live in.
constexpr const char* kImageName = "Game.dll";

// Registers the managed classes into kImageName; once, after the engine API's classes.
void RegisterManagedClasses();
// Binds the credential store's internal calls.
void RegisterInternalCalls();

// The settings asset of that name among the game's resources, or null. Today this reads the native
// resource table; it is the one place to change once scripts load resources themselves.
GemStackSettingsObject* LoadSettingsResource(const std::string& name);

// The folder of the credential store (the user's Library folder by default; tests set their own).
void SetCredentialFolder(const std::string& folder);
std::string CredentialFolder();
// Waits until every credential written so far is on the disk (or its failure logged).
void FlushCredentials();
} // namespace GemStackBinding
