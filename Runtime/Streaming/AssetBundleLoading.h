#pragma once

class AssetBundle;
class WebStreamLoader;

// The asset bundle of a container held in memory by its loader, once the loader is done without
// error: publishes the container's files (below kArchiveFilePrefix) and loads the first AssetBundle
// object of the first published serialized file. The bundle takes a reference of the loader and the
// list of published paths. Null when the loader is not done, failed, keeps its body in the download
// cache, or the container holds no bundle (or one that belongs to another loader).
AssetBundle* CreateAssetBundleFromLoader(WebStreamLoader& loader);
