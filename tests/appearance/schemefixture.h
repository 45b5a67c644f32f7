#pragma once
// A main window on a temporary program folder with the colour-scheme window
// and a palette for the colour picker.
#include "app/mainwindow_fixture.h"
#include "appearance/Frmcolorpicker.h"
#include "appearance/frmDemo.h"
#include "platform/paths.h"

namespace ovalis::test {

inline QByteArray paletteBytes() {
    return paletteFile();
}

struct SchemeWindows : MainWindowFixture {
    SchemeWindows() { t.writeFile(QStringLiteral("XP.pal"), paletteBytes()); }

    frmDemo& demo() { return f().frmDemo(); }
    Frmcolorpicker& picker() { return f().Frmcolorpicker(); }
    QString colors(const QString& file) { return t.folder() + QStringLiteral("/config/colors/") + file; }
    // A scheme file whose roles 5 to 15 are all `role` and LCD preset `preset`.
    void writeScheme(const QString& name, int role, int preset = 0) {
        const QByteArray r = "\"" + QByteArray::number(role) + "\"";
        QByteArrayList fields = {r, r, r, r, QByteArray::number(preset), "1", "2", "4", "3"};
        for (int i = 0; i < 7; ++i)
            fields << r;
        t.writeFile(QStringLiteral("config/colors/") + name + QStringLiteral(".clr"),
                    fields.join(',') + "\r\n");
    }
};

} // namespace ovalis::test
