#pragma once

#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileFile.h"

#include <QString>

#include <stdexcept>

// The class library's error for a refused profile write; its text names the
// file as the program gave it: "Unable to write to <file name>".
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The class library's INI object over the private-profile functions.
//
// The file is read once, when the object is made; reads and writes then go to
// that copy, and UpdateFile() puts it back on disk in one step. What UpdateFile()
// writes is byte for byte what writing every key to the file as it was called
// would have left, but the old file is replaced only once the new one is
// complete on disk (see lpt::profile::saveFileAtomically), so a refused or
// failed save leaves it as it was.
class TIniFile {
public:
    // A file that does not exist reads as empty and is created by UpdateFile().
    // One that exists but cannot be read (no permission, not a regular file,
    // larger than lpt::profile::PrivateProfile::MaxBytes) also reads as empty,
    // but UpdateFile() then refuses to replace it.
    explicit TIniFile(const QString &fileName);
    // Over contents already read (a reader fed from memory, a fuzzer): the
    // object behaves as if `fileName` had held them.
    TIniFile(const QString &fileName, lpt::profile::FileContents contents);
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    QString FileName() const { return m_fileName; }

    // The value, or def when the section, the key or its '=' is missing. The
    // result, default included, is cut to 2047 characters, as the class
    // library's 2048-character buffer cuts it.
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    // ReadString with the empty default; a leading "0x" becomes "$"; then
    // TryStrToInt. A text that does not convert, an empty value or a missing
    // key gives def.
    qint32 ReadInteger(const QString &section, const QString &ident, qint32 def) const;
    // True only when the section holds at least one key with '='.
    bool SectionExists(const QString &section) const;

    // Change the copy in memory (UpdateFile() saves it). WriteString throws
    // EIniFileException, as a refused write does, when the document would grow
    // past lpt::profile::PrivateProfile::MaxBytes.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, qint32 value);
    void EraseSection(const QString &section);

    // Writes the document back if a write or erase changed it since it was
    // read or last saved; does nothing otherwise (as a write of a value that
    // is already there touches no file). Throws EIniFileException with
    // "Unable to write to <file name>" when the system refuses.
    void UpdateFile();

    // For tests and diagnostics.
    bool Modified() const { return m_modified; }
    const lpt::profile::PrivateProfile &Document() const { return m_document; }

private:
    [[noreturn]] void throwWriteError() const;

    QString m_fileName;
    lpt::profile::PrivateProfile m_document;
    lpt::profile::FileState m_state;
    bool m_modified = false;
};
