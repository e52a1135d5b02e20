// Any bytes as a profile file: it loads, gives back exactly its bytes while
// unedited, and every lookup agrees with a plain model of the reading rules.
#include "ProfileModel.h"

#include "platform/PrivateProfile.h"
#include "platform/StrToInt.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using lpt::profile::PrivateProfile;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_profile_read: %s\n", what);
    std::abort();
}

// A name the loader can be asked for: a caller's name ends at its first NUL.
bool askable(const QString &name)
{
    return !name.contains(QChar(0));
}

void checkAgainstModel(const PrivateProfile &document, const QByteArray &bytes)
{
    const auto model = fuzzmodel::readAnsi(bytes);
    int asked = 0;
    for (const auto &section : model) {
        if (++asked > 32)
            break;
        if (!askable(section.name))
            continue;
        if (document.hasKeys(section.name) != fuzzmodel::hasKeys(model, section.name))
            fail("hasKeys differs from the model");
        int keys = 0;
        for (const auto &key : section.keys) {
            if (++keys > 16)
                break;
            if (!askable(key.name))
                continue;
            const auto value = document.value(section.name, key.name);
            if (value != fuzzmodel::lookup(model, section.name, key.name))
                fail("value differs from the model");
            if (value)
                TryStrToInt(*value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    auto document = PrivateProfile::fromBytes(bytes);
    if (!document)
        return 0;
    if (document->toBytes() != bytes)
        fail("an unedited document does not give back its bytes");

    if (document->encoding() == lpt::profile::TextEncoding::Ansi)
        checkAgainstModel(*document, bytes);

    // Whatever the encoding: the names it lists can be asked for.
    const QStringList sections = document->sectionNames();
    for (qsizetype i = 0; i < sections.size() && i < 16; ++i) {
        document->hasKeys(sections[i]);
        const QStringList keys = document->keyNames(sections[i]);
        for (qsizetype k = 0; k < keys.size() && k < 8; ++k) {
            if (askable(sections[i]) && askable(keys[k]) && document->hasKeys(sections[i]) == false)
                fail("a section that lists keys has none");
            document->value(sections[i], keys[k]);
        }
    }
    document->value(u"General", u"Number channel");
    document->value(u"Channel 1", u"Duration");
    return 0;
}
