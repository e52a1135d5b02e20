#pragma once
// Loading a library by name and looking up a function in it, in the manner
// the program was written against (LoadLibrary / GetProcAddress / FreeLibrary).
#include <QString>

#include <map>
#include <string>

using HMODULE = void *;
using FARPROC = void (*)();

// "Inpout32" is looked up as libinpout32.so: LD_LIBRARY_PATH first, then the
// program's RUNPATH ($ORIGIN/../lib), then the system's library path.
// A name holding a '/' is taken as a path. Returns nullptr when it cannot be loaded.
HMODULE LoadLibrary(const QString &name);
FARPROC GetProcAddress(HMODULE module, const char *procName);
bool FreeLibrary(HMODULE module);

namespace dynlib {
// Test seam: a library registered here is "loaded" from memory instead of
// the disk, with exactly the symbols given (an empty map: a library without
// the function). Names compare without regard to case, as on the platform.
void registerFake(const QString &name, std::map<std::string, FARPROC> symbols);
// LoadLibrary(name) fails, as when the file is not on the search path.
void registerMissing(const QString &name);
void clearFakes();
// How often FreeLibrary released the fake registered under name.
int fakeReleaseCount(const QString &name);
} // namespace dynlib
