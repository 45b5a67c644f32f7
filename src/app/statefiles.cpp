/*
 * Keeps the three state records, each a flat list of fields known by position alone. A read
 * fetches up to kFields fields through readStateFields, then picks them out by number with the
 * take helpers. A write puts the members into a RecordWriter in the same order, ends the record
 * and saves it, so the read and write of a struct must change together. The output name functions
 * use the settings store instead and tie a name to the driver number.
 */
#include "app/statefiles.h"

#include "platform/errors.h"
#include "platform/records.h"
#include "platform/settings.h"

#include <QList>

namespace ovalis {

// Stops at count, at the end of the file or at the first Error, whichever comes first. A record
// cut after its third field still gives fields 1 to 3.
QList<RecordField> readStateFields(const QString& path, int count) {
    QList<RecordField> fields;
    try {
        RecordReader reader = RecordReader::open(path);
        while (fields.size() < count && !reader.atEnd())
            fields.append(reader.next());
    } catch (const Error&) {
        // What was read before the failure stands.
    }
    return fields;
}

namespace {

void takeText(const QList<RecordField>& f, int n, std::optional<QString>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toString(); });
}
// A field naming a file or folder: its bytes kept (RecordField::toPath).
void takePath(const QList<RecordField>& f, int n, std::optional<QString>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toPath(); });
}
void takeInt32(const QList<RecordField>& f, int n, std::optional<qint32>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toInt32(); });
}
void takeInt16(const QList<RecordField>& f, int n, std::optional<qint16>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toInt16(); });
}
void takeInt(const QList<RecordField>& f, int n, std::optional<int>& into) {
    takeField(f, n, into, [](const RecordField& field) { return int(field.toInt32()); });
}
void takeBool(const QList<RecordField>& f, int n, std::optional<bool>& into) {
    takeField(f, n, into, [](const RecordField& field) { return field.toBool(); });
}

// An unset value still writes an empty field, because leaving it out would move the later fields
// down by one. On the next read that field is present, so the text comes back empty instead of
// unset.
void putText(RecordWriter& w, const std::optional<QString>& value) {
    w.text(value.value_or(QString()));
}
// An unset number becomes 0 for the same reason.
template <class T> void putNumber(RecordWriter& w, const std::optional<T>& value) {
    w.number(qint64(value.value_or(T{})));
}

} // namespace

// The numbers count from 1 and must match the order of the put calls in write. Two text fields
// swapped on one side would load without an error, each into the other's member.
MainStateFile MainStateFile::read(const QString& path) {
    const QList<RecordField> f = readStateFields(path, kFields);
    MainStateFile s;
    takeText(f, 1, s.AlarmEnabled);
    takeText(f, 2, s.LastScenarioName);
    takeInt32(f, 3, s.Form3Threshold);
    takeInt16(f, 4, s.Form33Threshold);
    takePath(f, 5, s.Label23);
    takePath(f, 6, s.Label24);
    takeText(f, 7, s.SchemeName);
    takeInt32(f, 8, s.SoundDriverIndex);
    return s;
}

void MainStateFile::write(const QString& path) const {
    RecordWriter w;
    putText(w, AlarmEnabled);
    putText(w, LastScenarioName);
    putNumber(w, Form3Threshold);
    putNumber(w, Form33Threshold);
    putText(w, Label23);
    putText(w, Label24);
    putText(w, SchemeName);
    putNumber(w, SoundDriverIndex);
    w.endRecord();
    w.save(path);
}

namespace {
const QString kOutputSection = QStringLiteral("Options");
const QString kOutputKey = QStringLiteral("Sound Output");
const QString kOutputDriverKey = QStringLiteral("Sound Output Driver");
} // namespace

QString readOutputName(SettingsStore& settings, const QString& appName, qint32 driver) {
    bool ok = false;
    const qint32 beside = settings.GetSetting(appName, kOutputSection, kOutputDriverKey).trimmed().toInt(&ok);
    // The ok test matters for driver 0: text that is not a number also converts to 0 and would
    // pass as a match. A name kept beside 2 is not returned for driver 3.
    if (!ok || beside != driver) return {};
    return settings.GetSetting(appName, kOutputSection, kOutputKey);
}

void storeOutputName(SettingsStore& settings, const QString& appName, qint32 driver, const QString& name) {
    if (name.isEmpty()) {
        // Both keys go, so no number stays behind for readOutputName to match.
        settings.DeleteSetting(appName, kOutputSection, kOutputKey);
        settings.DeleteSetting(appName, kOutputSection, kOutputDriverKey);
        return;
    }
    settings.SaveSetting(appName, kOutputSection, kOutputKey, name);
    settings.SaveSetting(appName, kOutputSection, kOutputDriverKey, QString::number(driver));
}

Main2StateFile Main2StateFile::read(const QString& path) {
    const QList<RecordField> f = readStateFields(path, kFields);
    Main2StateFile s;
    takeInt32(f, 1, s.ucSlider3);
    takeInt32(f, 2, s.ucSlider2);
    takeInt32(f, 3, s.ucSlider1);
    takeInt32(f, 4, s.hscroll2);
    takeInt16(f, 5, s.ucSlider4);
    // Field 6 + i runs from 6 to 17 here, and 18 + i in the next loop from 18 to 27.
    for (int i = 0; i < 12; ++i)
        takeText(f, 6 + i, s.presets[std::size_t(i)]);
    for (int i = 0; i < 10; ++i)
        takeText(f, 18 + i, s.schemeColours[std::size_t(i)]);
    takeText(f, 28, s.Text1);
    takeText(f, 29, s.Text3);
    takeText(f, 31, s.Text4);
    takePath(f, 32, s.remoteFolder);
    takePath(f, 33, s.remoteVideo);
    takePath(f, 34, s.Label24);
    takeBool(f, 35, s.customAuto);
    takeBool(f, 36, s.randomAuto);
    // Field 30 repeats 29 and field 37 repeats 38, so neither is read. The write puts in both
    // copies to keep the numbers after them right.
    takeText(f, 38, s.presets[12]);
    takeText(f, 39, s.presets[13]);
    return s;
}

void Main2StateFile::write(const QString& path) const {
    RecordWriter w;
    putNumber(w, ucSlider3);
    putNumber(w, ucSlider2);
    putNumber(w, ucSlider1);
    putNumber(w, hscroll2);
    putNumber(w, ucSlider4);
    for (int i = 0; i < 12; ++i)
        putText(w, presets[std::size_t(i)]);
    for (const std::optional<QString>& colour : schemeColours)
        putText(w, colour);
    putText(w, Text1);
    putText(w, Text3);
    putText(w, Text3);
    putText(w, Text4);
    putText(w, remoteFolder);
    putText(w, remoteVideo);
    putText(w, Label24);
    w.boolean(customAuto.value_or(false));
    w.boolean(randomAuto.value_or(false));
    putText(w, presets[12]);
    putText(w, presets[12]);
    putText(w, presets[13]);
    w.endRecord();
    w.save(path);
}

StatesFile StatesFile::read(const QString& path) {
    const QList<RecordField> f = readStateFields(path, kFields);
    StatesFile s;
    s.panoramicFieldRead = !f.isEmpty();
    // An empty first field is left unset instead of being converted to 0. panoramicFieldRead is
    // true for it all the same, which tells an empty field from a missing one.
    if (!f.isEmpty() && !f.first().isEmpty()) takeInt(f, 1, s.PanoramicShowing);
    takeInt(f, 2, s.SlideshowShowing);
    takeInt(f, 3, s.RemoteShowing);
    takeInt16(f, 4, s.MainPageShowing);
    return s;
}

void StatesFile::write(const QString& path) const {
    RecordWriter w;
    if (PanoramicShowing)
        w.number(qint64(*PanoramicShowing));
    else
        w.empty();
    putNumber(w, SlideshowShowing);
    putNumber(w, RemoteShowing);
    putNumber(w, MainPageShowing);
    w.endRecord();
    w.save(path);
}

} // namespace ovalis
