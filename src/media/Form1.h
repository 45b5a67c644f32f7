#pragma once
// The slideshow: a picture of the current slideshow folder over the whole screen, changed every few minutes
// in the order of the remote's picture list or at random. The folder, its pictures, the minutes and the
// random switch live on the remote (Dir1, File3, Text1, Check1); the slideshow keeps only its counters.
#include "controls/menuitem.h"
#include "controls/picture.h"
#include "controls/timer.h"
#include "media/picturereads.h"
#include "platform/form.h"

#include <QMenu>

#include <functional>

namespace ovalis {

class Form1 : public Form {
    Q_OBJECT

public:
    explicit Form1(Program& program);

    Image Image1;  // the picture, stretched over the whole window
    Timer Timer20; // 1000 ms, from load to unload
    QMenu mymenu;  // the pop-up menu
    MenuItem main, rrrr, exyr, exitapp;

    // Ticks since the last whole minute, whole minutes since the load or the last timed change, and the
    // entry of the remote's list the sequential order chose last.
    qint16 SlideSecondCount = 0;
    qint16 SlideMinuteCount = 0;
    qint16 SlidePictureIndex = 0;

    void Form_Load() override;
    void Form_Activate() override;

    // Shows the slideshow maximised over the whole screen: in front of the program's other windows, or
    // behind every one of them (the slideshow "in the background", which the main window and whatever the
    // user opens from it stay in front of, whatever the desktop does as the pictures change).
    enum class Layer { Front, Behind };
    void showOverTheScreen(Layer layer);
    Layer layer() const {
        return windowFlags().testFlag(Qt::WindowStaysOnBottomHint) ? Layer::Behind : Layer::Front;
    }

    // Hides the slideshow; it stays loaded and its timer keeps counting.
    void Command1_Click();
    // The next picture, in list order or at random; any failure leaves the picture as it was, silently.
    void dochange();
    // Sizes the picture to the window.
    void Command2_Click();
    void Timer20_Timer();
    void main_Click();
    void rrrr_Click();
    void exyr_Click();
    void exitapp_Click();

    // Shows the picture file in Image1, read off the window's thread (PictureReads): inside this call when
    // its disk answers within the moment, else when it answers, unless a newer picture was asked for by then.
    // `then` is told whether it was shown; not, where it could not be read: the picture stays as it was.
    void loadPicture(const QString& path, std::function<void(bool shown)> then = {});

    // The number a text starts with, as the minutes box is read: "5 min" gives 5, "1.5" gives 1.5, a text
    // that starts with no number 0.
    static double leadingNumber(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Image1_MouseDown();
    void Image1_MouseUp(const MouseArgs& args);

    PictureReads m_pictures;
};

} // namespace ovalis
