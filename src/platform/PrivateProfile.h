#pragma once

#include "platform/PrivateProfileCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace lpt::profile {

class ProfileText;

// Whether an edit changed the document; Refused when it would make the
// document larger than PrivateProfile::MaxBytes.
enum class EditResult { Unchanged, Changed, Refused };

// One profile (INI) file in memory, with the rules of the Windows profile
// functions, edited in place so that every byte the edits do not touch stays as
// it was (comments, unknown keys, other sections, blank lines, line breaks).
//
// Reading:
// - The text is split into lines at CR, LF or CR LF; each line is trimmed of
//   tab, LF, VT, FF, CR and blank. Empty lines carry nothing.
// - A line starting with '[' that holds a ']' is a section header; the name is
//   the text up to the last ']', trimmed; the rest of the line is ignored.
// - A line starting with ';' is a comment. Any other line is a key: the name is
//   the text before the first '=', the value the text after it, both trimmed.
//   A line without '=' is a key without a value.
// - Lines before the first header belong to no section that a name reaches.
// - Names compare without regard to case. The first section of a name, and the
//   first key of a name within it, is the one that is read, written and erased.
//
// Writing (each written line ends with CR LF):
// - An existing key is rewritten where it stands as "<name as in the file>=value".
// - A new key goes right after the last non-empty line of its section, so blank
//   lines that separate it from the next section stay in front of that section.
// - A new section goes at the end of the file: "[name]" and its key, with no
//   blank line before it; a line break is added first if the file's last line
//   has none.
// - Names and values are taken up to their first NUL, CR or LF (they must fit
//   on one line); names are trimmed.
//
// A moved-from document may only be assigned to or destroyed.
class PrivateProfile {
public:
    // Files are read whole, so a file of more than this many bytes is not
    // loaded, and no edit may make the document bigger.
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;

    PrivateProfile(); // an empty ANSI document, as for a file that does not exist
    // nullopt when the bytes exceed MaxBytes.
    static std::optional<PrivateProfile> fromBytes(QByteArray fileBytes);

    PrivateProfile(PrivateProfile &&) noexcept;
    PrivateProfile &operator=(PrivateProfile &&) noexcept;
    ~PrivateProfile();

    TextEncoding encoding() const;
    // The file's bytes: byte-order mark, text, and for UTF-16 a stray odd byte.
    QByteArray toBytes() const;

    // The value of a key that has '=': trimmed, without one pair of matching
    // quotes around it. nullopt when the section, the key or the '=' is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Whether the section holds at least one key with '='.
    bool hasKeys(QStringView section) const;
    // Every header's name in file order, duplicates included.
    QStringList sectionNames() const;
    // Names of the keys with '=' of the (first) section, in file order.
    QStringList keyNames(QStringView section) const;

    EditResult setValue(QStringView section, QStringView key, QStringView value);
    // Removes the first section of that name: its header and every line up to
    // the next header.
    EditResult eraseSection(QStringView section);

private:
    explicit PrivateProfile(std::unique_ptr<ProfileText> text);
    std::unique_ptr<ProfileText> m_text;
};

} // namespace lpt::profile
