// What a big folder's listing leaves held once its window has gone. The "Files to be loaded" picker opened
// on a sound folder of 50,000 files, listed, and unloaded; then the file box on the same folder, listed
// and closed; each five times. After every close the process's resident memory is printed, and after each
// five what is left once the heap has been trimmed by hand (malloc_trim): the floor, which memory given
// back as it is released comes down to. Headless, through the silent driver, on the machine's own disk.
//
//   big_folder_bench [files]        (default 50000)
#include "app/forms.h"
#include "app/programinfo.h"
#include "app/programvalues.h"
#include "common/windowbench.h"
#include "panels/custombackground/Form2.h"
#include "platform/disk/poollookups.h"
#include "platform/filebox.h"
#include "platform/testing/testprogram.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>

using namespace ovalis;
using ovalis::bench::residentMb;
using ovalis::bench::serveUntil;

namespace {} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50000;

    test::TestProgram t{mainProgramTitle(), mainProgramExeName()};
    Forms f(t.program());
    const QString folder = t.program().path(QStringLiteral("soundbanks/background sounds"));
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const QByteArray name =
            QFile::encodeName(folder + QStringLiteral("/rain take %1.wav").arg(i, 5, 10, QChar(u'0')));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "could not make %s\n", name.constData());
            return 1;
        }
        ::close(fd);
    }
    std::printf("a folder of %d sound files; resident memory in MB\n", files);
    std::printf("  at the start:                      %7.1f\n", residentMb());

    values(t.program()).FilePickerMode = QStringLiteral("Back");
    for (int run = 1; run <= 5; ++run) {
        Form2& picker = f.Form2();
        serveUntil([&] { return !picker.File1.reading(); });
        const int listed = picker.File1.ListCount();
        t.program().registry().unload(picker);
        serveUntil([] { return true; });
        std::printf("  picker closed, %d (%d listed):   %7.1f\n", run, listed, residentMb());
    }
    malloc_trim(0);
    std::printf("  trimmed by hand (the floor):       %7.1f\n", residentMb());
    for (int run = 1; run <= 5; ++run) {
        {
            FileBox box(FileBox::Request{FileBox::Mode::Open, {}, {}, 1, folder, {}, {}, {}});
            box.show();
            serveUntil([&] { return !box.reading(); });
        }
        serveUntil([] { return true; });
        std::printf("  file box closed, %d:                %7.1f\n", run, residentMb());
    }
    malloc_trim(0);
    std::printf("  trimmed by hand (the floor):       %7.1f\n", residentMb());
    return 0;
}
