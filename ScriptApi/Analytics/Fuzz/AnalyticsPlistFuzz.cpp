// The bundle's property-list reader and the profile scan over any text (a provisioning profile or an
// information list from the application bundle).

#include <fstream>
#include <sstream>
#include <string>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "ScriptApi/Analytics/CloudNative.h"
#include "ScriptApi/Analytics/PropertyList.h"

using namespace ZanthEngine::Analytics;

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // Each name is a sample bundle folder; a profile that cannot be opened adds an empty seed.
    for (const char* name : {"enterprise", "adhoc", "dev_release", "store", "noclose"})
    {
        std::ifstream in(std::string(ZANTH_SOURCE_DIR) + "/ScriptApi/Analytics/Tests/Data/Bundles/" + name +
                             "/embedded.mobileprovision",
                         std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        seeds.Add(name, text.str());
    }
}

// Feeds the same bytes in two ways, because the profile scan may find no list in them and the
// parser would then go untested. Results are dropped: the target looks for crashes, not for wrong
// values.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // InstallModeOfProfile takes a dictionary, so lists whose root is another kind stop here.
    if (std::optional<std::string> plist = GetMobileProvisionPlistContent(text))
        if (std::optional<Value> value = ParsePropertyList(*plist); value && value->AsDictionary() != nullptr)
            InstallModeOfProfile(*value->AsDictionary());
    ParsePropertyList(text);
    return 0;
}
