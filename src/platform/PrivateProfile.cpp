/*
 * Forwards each call on a document to the ProfileText it owns, which answers the reads and makes
 * the edits, so this layer holds no state beyond that pointer. The forwarding methods dereference
 * it unchecked; fromBytes therefore turns a null result into nullopt before a document is built
 * around it.
 */
#include "platform/PrivateProfile.h"

#include "platform/PrivateProfileText.h"

namespace lpt::profile {

PrivateProfile::PrivateProfile() : m_text(ProfileText::fromBytes(QByteArray())) { }

PrivateProfile::PrivateProfile(std::unique_ptr<ProfileText> text) : m_text(std::move(text)) { }

std::optional<PrivateProfile> PrivateProfile::fromBytes(QByteArray fileBytes)
{
    auto text = ProfileText::fromBytes(std::move(fileBytes));
    if (!text)
        return std::nullopt;
    return PrivateProfile(std::move(text));
}

// Defaulted here, where ProfileText is a complete type: destroying the unique_ptr needs that, and
// the header only declares the class. A move leaves the source's pointer null.
PrivateProfile::PrivateProfile(PrivateProfile &&) noexcept = default;
PrivateProfile &PrivateProfile::operator=(PrivateProfile &&) noexcept = default;
PrivateProfile::~PrivateProfile() = default;

TextEncoding PrivateProfile::encoding() const
{
    return m_text->encoding();
}

QByteArray PrivateProfile::toBytes() const
{
    return m_text->toBytes();
}

std::optional<QString> PrivateProfile::value(QStringView section, QStringView key) const
{
    return m_text->value(section, key);
}

bool PrivateProfile::hasKeys(QStringView section) const
{
    return m_text->hasKeys(section);
}

QStringList PrivateProfile::sectionNames() const
{
    return m_text->sectionNames();
}

QStringList PrivateProfile::keyNames(QStringView section) const
{
    return m_text->keyNames(section);
}

EditResult PrivateProfile::setValue(QStringView section, QStringView key, QStringView value)
{
    return m_text->setValue(section, key, value);
}

EditResult PrivateProfile::eraseSection(QStringView section)
{
    return m_text->eraseSection(section);
}

} // namespace lpt::profile
