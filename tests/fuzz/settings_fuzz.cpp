// The settings store's files. Any file reads; saving one value keeps every
// other value the file held, and the saved value reads back as it was given.
// A file past the limit is left as it is, and the run goes on in memory.
#include "fuzzing.h"

#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace ovalis::fuzz {

namespace {

const QString kApp = QStringLiteral("Sonmiraovalis6.0");

QString folder() {
    static const QString f = [] {
        const QString path = testProgram().folder() + QStringLiteral("/fuzzsettings");
        QDir().mkpath(path);
        return path;
    }();
    return f;
}

QString iniFile() {
    return folder() + u'/' + kApp + QStringLiteral(".ini");
}

struct Name {
    QString section, key;
};

// The sections and keys the file seems to name, found the simple way: what
// the store makes of them is what is checked.
std::vector<Name> namesIn(const QString& text) {
    std::vector<Name> names;
    QString section;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && names.size() < 64) names.push_back({section, line.left(eq)});
    }
    return names;
}

} // namespace

void writeSeeds(Seeds& seeds) {
    QFile::remove(iniFile());
    IniSettingsStore store(folder());
    store.SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("MainLeft"), QStringLiteral("1200"));
    store.SaveSetting(kApp, QStringLiteral("Settings"), QStringLiteral("MainTop"), QStringLiteral("-30"));
    store.SaveSetting(kApp, QStringLiteral("Options"), QStringLiteral("Support Address"),
                      QStringLiteral("a=b\\c\nsecond line\r"));
    store.SaveSetting(kApp, QString(), QStringLiteral("HotKey1"), QStringLiteral("Ctrl+Alt+F1"));
    store.SaveSetting(kApp, QStringLiteral("Fläche"), QStringLiteral("Größe"), QStringLiteral("ünïcode"));
    seeds.addFile(QStringLiteral("settings.ini"), iniFile());
}

void fuzzOne(const QByteArray& data) {
    QFile file(iniFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        fail(__FILE__, __LINE__, "input written");
    file.close();

    IniSettingsStore store(folder());
    const std::vector<Name> names = namesIn(decodeText(data));
    QStringList before;
    for (const Name& n : names)
        before << store.GetSetting(kApp, n.section, n.key, QStringLiteral("<none>"));

    // A new value with what needs escaping, in a section of its own.
    const QString value = QStringLiteral("line one\r\nline \\two\\ = [x]");
    store.SaveSetting(kApp, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), value);
    FUZZ_CHECK(store.GetSetting(kApp, QStringLiteral("fuzzsection"), QStringLiteral("FUZZKEY")) == value);

    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name& n = names[i];
        if (n.section.compare(QStringLiteral("FuzzSection"), Qt::CaseInsensitive) == 0) continue;
        const QString after = store.GetSetting(kApp, n.section, n.key, QStringLiteral("<none>"));
        FUZZ_CHECK(after == before[qsizetype(i)], QStringLiteral("[%1] %2: \"%3\" became \"%4\"")
                                                      .arg(n.section, n.key, before[qsizetype(i)], after));
    }

    // A name the file cannot hold is refused, not written.
    try {
        store.SaveSetting(kApp, QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v"));
        fail(__FILE__, __LINE__, "a section name with ] is refused");
    } catch (const Error&) {
    }

    // The same file grown past the limit (a sparse tail stands for appended
    // damage) is not read: it is said once, its values read as the
    // defaults, a save is kept in memory, and the file stays as it is.
    {
        QFile grown(iniFile());
        if (!grown.open(QIODevice::WriteOnly | QIODevice::Truncate) || grown.write(data) != data.size() ||
            !grown.resize(IniSettingsStore::kMaxFileBytes + 1))
            fail(__FILE__, __LINE__, "input grown");
    }
    IniSettingsStore refusing(folder());
    int told = 0;
    refusing.setRefusalHandler([&](const QString&) { ++told; });
    for (const Name& n : names)
        FUZZ_CHECK(refusing.GetSetting(kApp, n.section, n.key, QStringLiteral("<none>")) ==
                   QStringLiteral("<none>"));
    refusing.SaveSetting(kApp, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), value);
    FUZZ_CHECK(refusing.GetSetting(kApp, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey")) == value);
    FUZZ_CHECK(told == 1, QStringLiteral("told %1 times").arg(told));
    QFile kept(iniFile());
    FUZZ_CHECK(kept.open(QIODevice::ReadOnly) && kept.size() == IniSettingsStore::kMaxFileBytes + 1 &&
               kept.read(data.size()) == data);
}

} // namespace ovalis::fuzz
