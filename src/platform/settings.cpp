#include "platform/settings.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

#include <vector>

namespace ovalis {

namespace {

struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> values; // key, value, in the order written
};

using IniData = std::vector<Section>;

// Values may hold any text; line breaks and backslashes are escaped so that a
// value stays on its line.
QString escape(const QString& value) {
    QString out;
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Section* findSection(IniData& data, const QString& name) {
    for (Section& s : data) {
        if (same(s.name, name)) return &s;
    }
    return nullptr;
}

IniData parse(const QString& text) {
    // Values before the first header belong to the section without a name.
    // A header met again (in any case) goes on with the section it named
    // first, and of a key met twice in a section the first value counts: the
    // file then reads the same before and after any save.
    IniData data{{QString(), {}}};
    Section* current = &data.front();
    for (const QString& rawLine : text.split(u'\n')) {
        QString line = rawLine;
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2);
            current = findSection(data, name);
            if (!current) {
                data.push_back({name, {}});
                current = &data.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue; // comments and damage are skipped
        const QString key = line.left(eq);
        const bool known = std::any_of(current->values.begin(), current->values.end(),
                                       [&](const auto& kv) { return same(kv.first, key); });
        if (!known) current->values.emplace_back(key, unescape(line.mid(eq + 1)));
    }
    return data;
}

QString format(const IniData& data) {
    QString out;
    for (const Section& section : data) {
        if (section.values.empty()) continue;
        if (!section.name.isEmpty()) out += u'[' + section.name + QStringLiteral("]\n");
        for (const auto& [key, value] : section.values)
            out += key + u'=' + escape(value) + u'\n';
        out += u'\n';
    }
    return out;
}

// The text a file of `data` holds. A file the store would refuse to read is
// not made: the values it holds now stay, and the caller hears why.
QString checkedText(const QString& file, const IniData& data) {
    QString text = format(data);
    if (encodeText(text).size() > IniSettingsStore::kMaxFileBytes)
        throw Error(ErrorCode::PathAccess,
                    QStringLiteral("Could not write %1: the settings would be larger than %2 KB")
                        .arg(file)
                        .arg(IniSettingsStore::kMaxFileBytes / 1024));
    return text;
}

// The names of sections and keys become text in the file; a name that would
// break its line or its brackets cannot be stored faithfully.
void checkName(const QString& name) {
    if (name.isEmpty() || name.contains(u'\n') || name.contains(u'\r') || name.contains(u'=') ||
        name.contains(u']'))
        throw Error(ErrorCode::InvalidCall, QStringLiteral("Invalid settings name \"%1\"").arg(name));
}

} // namespace

IniSettingsStore::IniSettingsStore(QString folder) : m_folder(std::move(folder)) {}

QString IniSettingsStore::defaultFolder() {
    return configHome() + QStringLiteral("/ovalis6");
}

QString IniSettingsStore::fileFor(const QString& appName) const {
    return resolveIn(m_folder, flatFileName(appName) + QStringLiteral(".ini"));
}

QString IniSettingsStore::readText(const QString& file) {
    if (const auto held = m_held.constFind(file); held != m_held.cend()) return *held;
    if (!QFileInfo::exists(file)) return QString();
    try {
        return decodeText(readFile(file, kMaxFileBytes));
    } catch (const Error& error) {
        // Said once; from here on the run keeps this file's values in memory.
        m_held.insert(file, QString());
        tellRefusal(error.message());
        return QString();
    }
}

void IniSettingsStore::writeText(const QString& file, const QString& text) {
    if (const auto held = m_held.find(file); held != m_held.end()) {
        *held = text;
        return;
    }
    if (!QDir().mkpath(m_folder))
        throw Error(ErrorCode::PathAccess, QStringLiteral("Could not create %1").arg(m_folder));
    saveFile(file, encodeText(text));
}

QString IniSettingsStore::GetSetting(const QString& appName, const QString& section, const QString& key,
                                     const QString& defaultValue) {
    IniData data = parse(readText(fileFor(appName)));
    if (Section* s = findSection(data, section)) {
        for (const auto& [k, v] : s->values) {
            if (same(k, key)) return v;
        }
    }
    return defaultValue;
}

void IniSettingsStore::SaveSetting(const QString& appName, const QString& section, const QString& key,
                                   const QString& value) {
    if (!section.isEmpty()) checkName(section);
    checkName(key);
    const QString file = fileFor(appName);
    IniData data = parse(readText(file));
    Section* s = findSection(data, section);
    if (!s) {
        data.push_back({section, {}});
        s = &data.back();
    }
    bool replaced = false;
    for (auto& [k, v] : s->values) {
        if (same(k, key)) {
            v = value;
            replaced = true;
            break;
        }
    }
    if (!replaced) s->values.emplace_back(key, value);
    writeText(file, checkedText(file, data));
}

void IniSettingsStore::DeleteSetting(const QString& appName, const QString& section, const QString& key) {
    const QString file = fileFor(appName);
    IniData data = parse(readText(file));
    Section* s = findSection(data, section);
    if (!s) return;
    if (key.isEmpty()) {
        s->values.clear();
    } else {
        std::erase_if(s->values, [&](const auto& kv) { return same(kv.first, key); });
    }
    writeText(file, checkedText(file, data));
}

} // namespace ovalis
