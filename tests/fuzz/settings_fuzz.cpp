// The settings store's files. Any file reads; every value stored again as it
// was read leaves the file as it was, byte for byte; saving one new value
// keeps every line the file held as it was, grows it by that value's lines
// alone, and a fresh read gives every other value as before and the new one
// as it was given. A file with a zero byte, or past the limit, is never
// written; past the limit it is not read either, and the run goes on in
// memory.
#include "fuzzing.h"

#include "platform/errors.h"
#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QByteArrayView>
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

// Every line of `before` is in `after`, in order, as it was (the last one
// may have been given a line end).
bool keepsEveryLine(const QByteArray& before, const QByteArray& after) {
    const auto lines = [](const QByteArray& bytes) {
        std::vector<QByteArrayView> out;
        for (qsizetype pos = 0; pos < bytes.size();) {
            const qsizetype newline = bytes.indexOf('\n', pos);
            const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
            out.push_back(QByteArrayView(bytes).sliced(pos, end - pos));
            pos = end;
        }
        return out;
    };
    const auto was = lines(before);
    const auto now = lines(after);
    std::size_t next = 0;
    for (const QByteArrayView line : now) {
        if (next == was.size()) break;
        const QByteArrayView old = was[next];
        const bool ended = old.endsWith('\n');
        if (line == old ||
            (!ended && (line == old.toByteArray() + "\n" || line == old.toByteArray() + "\r\n")))
            ++next;
    }
    return next == was.size();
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
    store.flush();
    seeds.addFile(QStringLiteral("settings.ini"), iniFile());
    // What the store keeps as it found it: written by hand with CR LF and a
    // byte-order mark, comments, another encoding, a repeated header and
    // key, a last line without its end.
    seeds.add(QStringLiteral("by-hand.ini"),
              "\xEF\xBB\xBF; by hand\r\n[Settings]\r\nMainLeft=10\r\nPath=C:\\M\xfcsik\r\n[Other]\r\nx=1\r\n"
              "[settings]\r\nmainleft=99\r\nno key here\r\n=no key either\r\nMainTop=5");
    // Damaged: a zero byte.
    seeds.add(QStringLiteral("damaged.ini"),
              "[Settings]\nMainLeft=1\n" + QByteArray("\0\xff\n", 3) + "MainTop=2\n");
}

void fuzzOne(const QByteArray& data) {
    QFile file(iniFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        fail(__FILE__, __LINE__, "input written");
    file.close();

    const auto onDisk = [] {
        QFile file(iniFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    };
    const bool readable = data.size() <= IniSettingsStore::kMaxFileBytes;
    const bool writable = readable && !data.contains('\0');

    IniSettingsStore store(folder());
    store.setSaveFailureHandler([](const QString&) {});
    const std::vector<Name> names = namesIn(decodeText(data));
    QStringList before;
    for (const Name& n : names)
        before << store.GetSetting(kApp, n.section, n.key, QStringLiteral("<none>"));

    // Every value stored again as it was read: no change, no write.
    if (readable) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            try {
                store.SaveSetting(kApp, names[i].section, names[i].key, before[qsizetype(i)]);
            } catch (const Error&) {
                // a name the store would not write (a "]" in a section, a CR in a key)
            }
        }
    }
    store.flush();
    FUZZ_CHECK(store.traffic(kApp).writes == 0);
    FUZZ_CHECK(onDisk() == data, QStringLiteral("stored as it was read, the file changed"));

    // A new value with what needs escaping, in a section of its own.
    const QString value = QStringLiteral("line one\r\nline \\two\\ = [x]");
    const bool replaces = store.GetSetting(kApp, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"),
                                           QStringLiteral("<none>")) != QStringLiteral("<none>");
    try {
        store.SaveSetting(kApp, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), value);
    } catch (const Error& e) {
        // Only a file at the limit has no room for it.
        FUZZ_CHECK(data.size() + 100 > IniSettingsStore::kMaxFileBytes, e.message());
        return;
    }
    FUZZ_CHECK(store.GetSetting(kApp, QStringLiteral("fuzzsection"), QStringLiteral("FUZZKEY")) == value);
    store.flush();
    const QByteArray written = onDisk();
    if (!writable) {
        FUZZ_CHECK(written == data, QStringLiteral("a damaged or refused file was written"));
    } else {
        FUZZ_CHECK(written.size() <= IniSettingsStore::kMaxFileBytes);
        FUZZ_CHECK(written.size() <= data.size() + 100,
                   QStringLiteral("%1 -> %2 bytes").arg(data.size()).arg(written.size()));
        FUZZ_CHECK(replaces || keepsEveryLine(data, written));
        IniSettingsStore fresh(folder());
        FUZZ_CHECK(fresh.GetSetting(kApp, QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey")) == value);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Name& n = names[i];
            if (n.section.compare(QStringLiteral("FuzzSection"), Qt::CaseInsensitive) == 0) continue;
            const QString after = fresh.GetSetting(kApp, n.section, n.key, QStringLiteral("<none>"));
            FUZZ_CHECK(after == before[qsizetype(i)],
                       QStringLiteral("[%1] %2: \"%3\" became \"%4\"")
                           .arg(n.section, n.key, before[qsizetype(i)], after));
        }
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
