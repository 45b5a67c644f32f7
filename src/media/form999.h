#pragma once
// The panoramic viewer: one wide picture across the whole screen, panned one pixel per tick back and forth.
// The picture is decoded once into picRender; each pan step copies one screen-sized block of it, unscaled,
// onto the view. A control strip along the bottom edge (Stop, speed, Change, position) shows while the
// pointer is over it.
#include "controls/chameleonbutton.h"
#include "controls/menuitem.h"
#include "controls/mouseevents.h"
#include "controls/timer.h"
#include "controls/ucslider.h"
#include "media/picturereads.h"
#include "platform/form.h"

#include <QImage>
#include <QMenu>
#include <QPushButton>

namespace ovalis {

// The view: shows its image at its top-left corner, unscaled, on black.
class PanoramaView : public MouseEvents<QWidget> {
public:
    explicit PanoramaView(QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    // A picture shown as it is (the standing default picture).
    void setPicture(const QImage& picture);
    // The block of `picture` whose top-left corner is (sourceX, sourceY), `size` pixels, copied onto the
    // view; what lies outside the picture is black.
    void copyFrom(const QImage& picture, int sourceX, int sourceY, QSize size);

    // One pan step's copy: `view` (already of the view's size, in `picture`'s 32-bit format) receives the
    // block of `picture` at (sourceX, sourceY), black where the block leaves the picture. Every pixel of the
    // view is written once.
    static void copyBlock(const QImage& picture, QImage& view, int sourceX, int sourceY);

    Event onEscape;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_image;
};

class form999 : public Form {
    Q_OBJECT

public:
    explicit form999(Program& program);

    PanoramaView picDefault;          // the view, the whole window
    QImage picRender;                 // the whole picture at its natural size, decoded once
    ucSlider hscroll;                 // pan position: its value is SourceX
    ucSlider hscroll1;                // speed 1 to 490: the timers tick every 500 - speed ms
    chameleonButton Command1;         // "Stop" (two-state)
    chameleonButton chameleonButton1; // "Change": the other direction
    Timer Timer1;                     // one pixel towards the picture's left edge per tick
    Timer Timer2;                     // one pixel towards its right edge per tick
    Timer tmrObjects;                 // shows the strip while the pointer is over it
    QPushButton cmdclose;
    QMenu testmenu;
    MenuItem srr, exyy, exitapp;

    // Pixels: the picture held in picRender, the view, and the picture's point at the view's top-left corner.
    int PictureWidth = 0, PictureHeight = 0;
    int ViewWidth = 0, ViewHeight = 0;
    int SourceX = 0, SourceY = 0;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;

    // Loads the picture that the main window's Label24 names from visual/panoramics and starts panning. The
    // picture is read off the window's thread (PictureReads): shown inside this call when its disk answers
    // within the moment, else when it answers.
    void LoadThePicture();
    // The other direction; with panning stopped it starts towards the left edge.
    void chameleonButton1_Click();
    void Command1_Click();
    void hscroll_Change();
    void hscroll1_Change();
    void Timer1_Timer();
    void Timer2_Timer();
    void tmrObjects_Timer();
    // The strip's visibility for the pointer at `cursor` (screen pixels).
    void showControlsFor(const QPoint& cursor);
    void srr_Click();
    void exyy_Click();
    void exitapp_Click();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutStrip();
    void copyView();
    void picDefault_MouseDown(const MouseArgs& args);
    // The view's Escape: the viewer closes and the main window comes back.
    void closeToMain();
    // Shows the picture read for LoadThePicture: standing `still` (the installed default), or panned.
    void showPicture(const QImage& picture, bool still);

    PictureReads m_pictures;
};

} // namespace ovalis
