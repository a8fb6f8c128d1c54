// A DLL that imports release_helper.dll and, lacking Execute, is no module.
extern "C" __declspec(dllimport) int ReleaseHelper();
extern "C" __declspec(dllexport) int ReleaseNeedsHelper() { return ReleaseHelper(); }
