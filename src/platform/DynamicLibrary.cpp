#include "platform/DynamicLibrary.h"

#include "platform/SignalWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <QMutex>
#include <cstring>

#include <dlfcn.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct FakeLibrary {
    QString name;
    std::optional<std::map<std::string, FARPROC>> symbols; // nullopt: missing
    int releases = 0;
};

struct FakeRegistry {
    QMutex mutex;
    // Held by pointer so that an entry keeps its address, and with it its handle, when the vector
    // grows.
    std::vector<std::unique_ptr<FakeLibrary>> libraries;

    // Compares the name as the caller gave it, ignoring case: a fake registered as "Abc" answers
    // to "abc" but not to "libabc.so".
    FakeLibrary *find(const QString &name)
    {
        for (auto &lib : libraries)
            if (lib->name.compare(name, Qt::CaseInsensitive) == 0)
                return lib.get();
        return nullptr;
    }
    FakeLibrary *byHandle(HMODULE module)
    {
        for (auto &lib : libraries)
            if (lib.get() == module)
                return lib.get();
        return nullptr;
    }
};

FakeRegistry &fakes()
{
    static FakeRegistry registry;
    return registry;
}

// LD_LIBRARY_PATH first, then the program's ../lib, as its RUNPATH says.
QStringList librarySearchDirectories()
{
    QStringList dirs;
    for (const QString &dir : qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts))
        dirs.append(dir);
    // The link is resolved to the program's real path, so /opt/x/bin/prog gives /opt/x/bin/../lib.
    // If it cannot be resolved, that directory is left out.
    const QString program = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    if (!program.isEmpty())
        dirs.append(QFileInfo(program).absolutePath() + u"/../lib"_s);
    return dirs;
}

// The file name that LoadLibrary asks the dynamic loader for.
QString LibraryFileName(const QString &name)
{
    // A path or a name that already looks like a shared object is kept, such as "libabc.so.1"; a
    // bare "Abc" becomes "libabc.so".
    if (name.contains(u'/'))
        return name;
    if (name.endsWith(u".so") || name.contains(u".so."))
        return name;
    return QStringLiteral("lib") + name.toLower() + QStringLiteral(".so");
}

} // namespace

HMODULE LoadLibrary(const QString &name)
{
    {
        FakeRegistry &registry = fakes();
        QMutexLocker lock(&registry.mutex);
        if (FakeLibrary *fake = registry.find(name))
            return fake->symbols ? static_cast<HMODULE>(fake) : nullptr;
    }
    // A library's set-up that waits (on a FIFO, a device) must not keep the
    // signals that end the program from ending it.
    const TSignalWatcher::TEndAtOnce endAtOnce;
    const QString file = LibraryFileName(name);
    if (file.contains(u'/'))
        return dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    // The loader's own search would take the RUNPATH of whichever object
    // calls dlopen, which is not us when a sanitizer's runtime intercepts the
    // call; so the program's order is spelled out here.
    for (const QString &dir : librarySearchDirectories()) {
        const QString path = dir + u'/' + file;
        if (!QFileInfo::exists(path))
            continue;
        if (HMODULE module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    return dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE module, const char *procName)
{
    if (!module || !procName)
        return nullptr;
    {
        FakeRegistry &registry = fakes();
        QMutexLocker lock(&registry.mutex);
        if (FakeLibrary *fake = registry.byHandle(module)) {
            auto it = fake->symbols->find(procName);
            return it == fake->symbols->end() ? nullptr : it->second;
        }
    }
    // The loader hands out data pointers; the platform's contract is a
    // function pointer, which POSIX guarantees to be convertible.
    void *symbol = dlsym(module, procName);
    FARPROC proc = nullptr;
    static_assert(sizeof(proc) == sizeof(symbol));
    // Copies the pointer's bytes, which the assertion above shows to be of equal size. A name not
    // found gives null from dlsym, and null is returned.
    std::memcpy(&proc, &symbol, sizeof(proc));
    return proc;
}

bool FreeLibrary(HMODULE module)
{
    if (!module)
        return false;
    {
        FakeRegistry &registry = fakes();
        QMutexLocker lock(&registry.mutex);
        if (FakeLibrary *fake = registry.byHandle(module)) {
            // A fake is only counted as released; it stays registered and can be loaded again.
            ++fake->releases;
            return true;
        }
    }
    return dlclose(module) == 0;
}

namespace dynlib {

void registerFake(const QString &name, std::map<std::string, FARPROC> symbols)
{
    FakeRegistry &registry = fakes();
    QMutexLocker lock(&registry.mutex);
    if (FakeLibrary *fake = registry.find(name)) {
        // The existing entry is reused, so its handle stays the same while the symbols are
        // replaced and the count starts again at 0.
        fake->symbols = std::move(symbols);
        fake->releases = 0;
        return;
    }
    registry.libraries.push_back(std::make_unique<FakeLibrary>(FakeLibrary {name, std::move(symbols), 0}));
}

void registerMissing(const QString &name)
{
    FakeRegistry &registry = fakes();
    QMutexLocker lock(&registry.mutex);
    if (FakeLibrary *fake = registry.find(name)) {
        fake->symbols.reset();
        fake->releases = 0;
        return;
    }
    registry.libraries.push_back(std::make_unique<FakeLibrary>(FakeLibrary {name, std::nullopt, 0}));
}

void clearFakes()
{
    FakeRegistry &registry = fakes();
    QMutexLocker lock(&registry.mutex);
    // Destroys the entries whose addresses served as handles, so no fake's handle may be used
    // after this.
    registry.libraries.clear();
}

int fakeReleaseCount(const QString &name)
{
    FakeRegistry &registry = fakes();
    QMutexLocker lock(&registry.mutex);
    FakeLibrary *fake = registry.find(name);
    // Gives 0 both for a fake not yet released and for a name that is not registered.
    return fake ? fake->releases : 0;
}

} // namespace dynlib
