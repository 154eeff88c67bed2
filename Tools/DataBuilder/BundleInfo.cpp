/*
 * Builds the property list as one string, with both analytics endpoints on the same local server
 * address.
 */
#include "Tools/DataBuilder/BundleInfo.h"

#include "Game/Wire/AnalyticsTexts.h"

std::string SampleInfoPlist(int analyticsPort)
{
    namespace T = ZanthEngine::Analytics::Texts;
    const std::string server = "http://127.0.0.1:" + std::to_string(analyticsPort > 0 ? analyticsPort : T::kLocalServerHttpPort);
    // Key and value go in as they are, without XML escaping, so neither may hold characters such
    // as & or <.
    auto entry = [](const std::string& key, const std::string& value) {
        return "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n" +
           entry("CFBundleIdentifier", "org.corlith.Corlith") + entry("CFBundleVersion", "1") +
           entry("CFBundleShortVersionString", "0.1") +
           entry(T::kBundleConfigEndPointKey, server + T::kServerConfigPath) +
           entry(T::kBundleEventsEndPointKey, server + T::kServerEventsPath) +
           "</dict>\n"
           "</plist>\n";
}
