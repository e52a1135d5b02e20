#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// A plain model of how the profile functions read an 8-bit file, written
// straight from the rules and without any of the loader's shortcuts (no
// index, no incremental scanning), to check the loader against.
namespace fuzzmodel {

struct Key {
    QString name;
    std::u16string folded;
    std::optional<QString> value; // nullopt: the line has no '='
};

struct Section {
    QString name;
    std::u16string folded;
    std::vector<Key> keys;
};

// The sections of an ANSI file in order, duplicates included.
std::vector<Section> readAnsi(const QByteArray &bytes);

// What reading section/key finds: first section, first key of the names.
std::optional<QString> lookup(const std::vector<Section> &model, const QString &section, const QString &key);
bool hasKeys(const std::vector<Section> &model, const QString &section);

} // namespace fuzzmodel
