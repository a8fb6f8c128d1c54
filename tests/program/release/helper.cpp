// A DLL that only release_needs_helper.dll imports.
extern "C" __declspec(dllexport) int ReleaseHelper() { return 1; }
