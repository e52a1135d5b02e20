#include "platform/IniFile.h"

#include "platform/FileNames.h"
#include "platform/StrToInt.h"

#include <optional>

using namespace Qt::StringLiterals;
using lpt::profile::EditResult;
using lpt::profile::FileState;
using lpt::profile::PrivateProfile;

namespace {

// The class library reads through a buffer of 2048 characters.
constexpr qsizetype kReadBufferChars = 2048;

QString cutToBuffer(QString text)
{
    // At most 2047 characters remain: a text of 2048 loses its last one, a text of 2047 stays
    // whole.
    if (text.size() >= kReadBufferChars)
        text.truncate(kReadBufferChars - 1);
    return text;
}

// The profile functions hand back a caller's default without the blanks at
// its end, as a value from the file comes back trimmed.
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

} // namespace

EIniFileException::EIniFileException(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{ }

TIniFile::TIniFile(const QString &fileName) : TIniFile(fileName, lpt::profile::readProfileFile(fileName)) { }

TIniFile::TIniFile(const QString &fileName, lpt::profile::FileContents contents) : m_fileName(fileName)
{
    m_state = contents.state;
    if (m_state != FileState::Loaded)
        return;
    // Bytes that do not parse count as unreadable, so UpdateFile() will not overwrite them.
    if (auto document = PrivateProfile::fromBytes(std::move(contents.bytes)))
        m_document = std::move(*document);
    else
        m_state = FileState::Unreadable;
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    if (std::optional<QString> value = m_document.value(section, ident))
        return cutToBuffer(std::move(*value));
    return cutToBuffer(withoutTrailingBlanks(def));
}

qint32 TIniFile::ReadInteger(const QString &section, const QString &ident, qint32 def) const
{
    QString text = ReadString(section, ident, QString());
    // "0x1F" becomes "$1F"; a bare "0x" is left alone, as is a prefix after a sign or space.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text = u'$' + text.mid(2);
    return StrToIntDef(text, def);
}

bool TIniFile::SectionExists(const QString &section) const
{
    return m_document.hasKeys(section);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    const EditResult result = m_document.setValue(section, ident, value);
    if (result == EditResult::Refused)
        throwWriteError();
    // An unchanged value must not clear the mark left by an earlier edit.
    m_modified = m_modified || result == EditResult::Changed;
}

void TIniFile::EraseSection(const QString &section)
{
    // The erase stands first because || would skip it once m_modified is true.
    m_modified = m_document.eraseSection(section) == EditResult::Changed || m_modified;
}

void TIniFile::UpdateFile()
{
    if (!m_modified)
        return;
    // A file we could not read is never replaced by our copy of it, which
    // would be empty but for our own writes.
    if (m_state == FileState::Unreadable)
        throwWriteError();
    if (!lpt::profile::saveProfileFile(m_fileName, m_document.toBytes()))
        throwWriteError();
    m_state = FileState::Loaded;
    m_modified = false;
}

void TIniFile::throwWriteError() const
{
    // Shown to the user: a name's bytes that are no UTF-8 as Qt shows them.
    throw EIniFileException(u"Unable to write to "_s + lpt::filenames::shownName(m_fileName));
}
