// Renders the controls gallery to the PNG named on the command line.
#include "controls/gallery.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

// Shows the gallery and runs the pending events once so it is laid out before it is grabbed.
// Missing folders are made first. Exits with 2 without an argument, 1 when saving fails, otherwise
// 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QWidget* gallery = ovalis::createControlsGallery();
    gallery->show();
    QApplication::processEvents();
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!gallery->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    delete gallery;
    return 0;
}
