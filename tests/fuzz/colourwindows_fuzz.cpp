// What the colour windows read as they load: the colour picker's palette
// (XP.pal) and the scheme window's colors.tmp. A palette that is refused
// leaves the palette shown as it was; one that is taken shows its colours.
// What the scheme window takes from colors.tmp it writes at its unload, and
// that loads again to the same file.
#include "fuzzing.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "appearance/Frmcolorpicker.h"
#include "appearance/frmDemo.h"

#include <QFile>
#include <QImage>

namespace ovalis::fuzz {

namespace {

Forms forms() {
    Forms f(testProgram().program());
    f.frmmain();
    return f;
}

void checkPalette(const QByteArray& data) {
    Frmcolorpicker& picker = forms().Frmcolorpicker();
    const QString path = writeInput(QStringLiteral("input.pal"), data);
    const QImage before = picker.PicPallet.Picture().toImage();
    if (picker.OpenPallet(path) != 1) {
        FUZZ_CHECK(!data.startsWith("Pal"), QStringLiteral("a palette was refused"));
        FUZZ_CHECK(picker.PicPallet.Picture().toImage() == before,
                   QStringLiteral("a refused palette was drawn"));
        return;
    }
    FUZZ_CHECK(data.startsWith("Pal"), QStringLiteral("a file that is no palette was taken"));
    FUZZ_CHECK(picker.palette.colours == parsePalette(data).colours);
    FUZZ_CHECK(!picker.PicPallet.Picture().isNull(), QStringLiteral("a palette taken is not shown"));
}

QByteArray unloadSchemeWindow() {
    unloadNow(forms().frmDemo());
    QFile file(testProgram().folder() + QStringLiteral("/colors.tmp"));
    if (!file.open(QIODevice::ReadOnly)) fail(__FILE__, __LINE__, "colors.tmp is written");
    return file.readAll();
}

void checkColorsState(const QByteArray& data) {
    unloadNow(forms().frmDemo());
    writeInput(QStringLiteral("colors.tmp"), data);
    forms().frmDemo();
    const QByteArray written = unloadSchemeWindow();
    forms().frmDemo();
    FUZZ_CHECK(unloadSchemeWindow() == written, QStringLiteral("colors.tmp loads back differently"));
}

} // namespace

void writeSeeds(Seeds& seeds) {
    seeds.add(QStringLiteral("XP.pal"), test::paletteFile());
    seeds.add(QStringLiteral("short.pal"), test::paletteFile().left(40));
    forms().frmDemo();
    seeds.add(QStringLiteral("colors.tmp"), unloadSchemeWindow());
}

void fuzzOne(const QByteArray& data) {
    checkPalette(data);
    checkColorsState(data);
}

} // namespace ovalis::fuzz
