/*
 * Loads the port library, finds its write function and hands both to the caller in a TPortBinding.
 * LibraryGuard owns the module until the binding is complete, so a failed lookup or an exception
 * from the report still frees it. After success the caller owns the module and gives it back with
 * ReleasePortLibrary.
 */
#include "run/core/PortLibrary.h"

#include "platform/DynamicLibrary.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Gives the library back on every way out unless the binding keeps it.
class LibraryGuard {
public:
    explicit LibraryGuard(HMODULE library) : m_library(library) { }
    ~LibraryGuard()
    {
        // Null when the load failed or Keep has handed the module on; then there is nothing to
        // free.
        if (m_library)
            FreeLibrary(m_library);
    }
    LibraryGuard(const LibraryGuard &) = delete;
    LibraryGuard &operator=(const LibraryGuard &) = delete;
    HMODULE Get() const { return m_library; }
    // Emptying the guard as the handle leaves it prevents a second release in the destructor.
    HMODULE Keep() { return std::exchange(m_library, nullptr); }

private:
    HMODULE m_library;
};

} // namespace

namespace port {

QString BindFailureMessage(TPortBindOutcome outcome)
{
    switch (outcome) {
    case TPortBindOutcome::Bound:
        break;
    case TPortBindOutcome::NoLibrary:
        return u"Не могу загрузить input32.dll. Убедитесь в наличие этого файла."_s;
    case TPortBindOutcome::NoOut32:
        return u"Ошибка при получении указателя на функцию записи."_s;
    }
    return {};
}

TPortBinding BindPortLibrary(const std::function<void(const QString &message)> &report)
{
    // Starts with a null library and function, so the failure returns carry no handle.
    TPortBinding binding;
    LibraryGuard library(LoadLibrary(u"Inpout32"_s));
    if (!library.Get()) {
        binding.Outcome = TPortBindOutcome::NoLibrary;
        report(BindFailureMessage(binding.Outcome));
        return binding;
    }
    const auto out32 = reinterpret_cast<TOut32>(GetProcAddress(library.Get(), "Out32"));
    if (!out32) {
        binding.Outcome = TPortBindOutcome::NoOut32;
        report(BindFailureMessage(binding.Outcome));
        return binding; // released here, after the report
    }
    binding.Outcome = TPortBindOutcome::Bound;
    binding.Out32 = out32;
    binding.Library = library.Keep();
    return binding;
}

void ReleasePortLibrary(TPortBinding &binding)
{
    if (binding.Library)
        FreeLibrary(binding.Library);
    // Clearing the handle makes a second release do nothing. Copies of Out32 held elsewhere are
    // not cleared and must not be called after the unload.
    binding = TPortBinding {};
}

} // namespace port
