#pragma once

#include "platform/PrivateProfile.h"

#include <memory>

namespace lpt::profile {

// The document behind PrivateProfile; one implementation per code-unit width
// (8-bit files, UTF-16 files), chosen by the file's byte-order mark.
class ProfileText {
public:
    virtual ~ProfileText() = default;

    // nullptr when the bytes exceed PrivateProfile::MaxBytes.
    static std::unique_ptr<ProfileText> fromBytes(QByteArray fileBytes);

    virtual TextEncoding encoding() const = 0;
    virtual QByteArray toBytes() const = 0;
    virtual std::optional<QString> value(QStringView section, QStringView key) const = 0;
    virtual bool hasKeys(QStringView section) const = 0;
    virtual QStringList sectionNames() const = 0;
    virtual QStringList keyNames(QStringView section) const = 0;
    virtual EditResult setValue(QStringView section, QStringView key, QStringView value) = 0;
    virtual EditResult eraseSection(QStringView section) = 0;
};

} // namespace lpt::profile
