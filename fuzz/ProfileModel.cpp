/*
 * Turns the text of an ANSI profile into an ordered list of sections and keys, then answers
 * queries by scanning that list from the front. Reading keeps duplicates, so the rule that the
 * first match wins rests entirely on the lookups. Names are compared folded: those from the file
 * are folded once while reading, those from a caller are normalized and folded at each query.
 */
#include "ProfileModel.h"

#include "platform/PrivateProfileCodec.h"

namespace fuzzmodel {

namespace {

bool blank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u' ';
}

QString trim(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// CR, LF and CRLF each end one line, and the text after the last break is pushed too, so empty
// text still gives one empty line.
std::vector<QString> splitLines(const QString &text)
{
    std::vector<QString> lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(current);
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    lines.push_back(current);
    return lines;
}

// A caller's name as the loader sees it: cut at NUL, CR or LF, trimmed,
// folded. Names from the file are compared as they stand, folded.
std::u16string asked(const QString &name)
{
    return lpt::profile::foldedName(lpt::profile::normalizedName(name));
}

const Section *firstSection(const std::vector<Section> &model, const QString &section)
{
    const std::u16string name = asked(section);
    for (const Section &s : model) {
        if (s.folded == name)
            return &s;
    }
    return nullptr;
}

} // namespace

std::vector<Section> readAnsi(const QByteArray &bytes)
{
    std::vector<Section> model;
    bool inSection = false;
    for (const QString &raw : splitLines(lpt::profile::decodeAnsi(bytes))) {
        const QString line = trim(raw);
        if (line.isEmpty())
            continue;
        // The last bracket closes the header: "[a]b] x" names the section "a]b" and the rest is
        // dropped. Without a closing bracket the line is read as a key.
        const qsizetype close = line.lastIndexOf(u']');
        if (line.startsWith(u'[') && close > 0) {
            const QString name = trim(line.mid(1, close - 1));
            model.push_back({name, lpt::profile::foldedName(name), {}});
            inSection = true;
            continue;
        }
        // Lines before the first header are dropped, which also keeps model.back() from being
        // called on an empty vector.
        if (!inSection || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            model.back().keys.push_back({line, lpt::profile::foldedName(line), std::nullopt});
            continue;
        }
        QString value = trim(line.mid(eq + 1));
        // The size check keeps a lone quote as it is. Blanks inside the quotes survive, as
        // trimming came first.
        if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
            value = value.mid(1, value.size() - 2);
        const QString name = trim(line.left(eq));
        model.back().keys.push_back({name, lpt::profile::foldedName(name), value});
    }
    return model;
}

std::optional<QString> lookup(const std::vector<Section> &model, const QString &section, const QString &key)
{
    const Section *s = firstSection(model, section);
    if (!s)
        return std::nullopt;
    const std::u16string name = asked(key);
    for (const Key &k : s->keys) {
        // The first match ends the search even when it has no value, so a bare "Start" line hides
        // a later "Start=2".
        if (k.folded == name)
            return k.value;
    }
    return std::nullopt;
}

bool hasKeys(const std::vector<Section> &model, const QString &section)
{
    const Section *s = firstSection(model, section);
    if (!s)
        return false;
    for (const Key &k : s->keys) {
        if (k.value)
            return true;
    }
    return false;
}

} // namespace fuzzmodel
