#pragma once
// The CD player: plays audio CDs beside the soundscape. It speaks to the drive only through command strings
// under the alias "cd" (CdAudio), shows track and time on its display and on the remote, and sets the CD
// line's volume from its slider and the master slider. The MP3 player and the playlist ride along beneath it
// when it is dragged.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/lcd.h"
#include "controls/picture.h"
#include "controls/timer.h"
#include "controls/ucslider.h"
#include "platform/form.h"

#include <memory>
#include <vector>

namespace ovalis {

class WindowDrag;

class frmcd : public Form {
    Q_OBJECT

public:
    explicit frmcd(Program& program);
    ~frmcd() override;

    PictureBox Picture2;  // the title strip
    ovalis::Label Label3; // its caption
    LCD LCD1;             // line 1 status and position, line 2 the drive, line 3 the volume
    chameleonButton Command1, Command2, Command4, Command3, command6,
        picturebutton3;           // ⏮ ▶ ⏸ ■ ⏏ ⏭
    chameleonButton command7, r1; // both hide the window
    // One button per drive; element 0 is there from the start, the others come with the drives found.
    std::vector<std::unique_ptr<chameleonButton>> cd;
    ucSlider hscroll1; // CD volume
    Timer Timer1;      // the 1 s status poll

    // The drive the device is opened on, as the system names it; empty when none was found.
    QString currentDrive;
    int CdVolume = 0;
    int driveButtonCount = 0;

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;

    void Detect_CDs();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command6_Click();
    void UpDate_Cds();
    void hscroll1_Scroll();
    void PictureButton3_Click();
    void docolors();

    void cd_Click(int index);
    void Timer1_Timer();
    void hide_Click();

    // One command string to the drive; the reply, when asked for, comes back in `reply`.
    int mciSendString(const QString& command, QString* reply = nullptr);

protected:
    // Docked one under another, the players keep in view as one stack.
    std::vector<QWidget*> keptInViewWith() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Previous (-1) and next (+1): the neighbouring track, wrapping at either end.
    void stepTrack(int direction, const QString& failure);
    chameleonButton& addDriveButton(int index);
    // The MP3 player and the playlist beneath this window, as each drag path puts them.
    void carryAlongBackground();
    void carryAlongStrip();
    bool dragOption();

    bool m_volumeControl = false; // the CD line has a volume control to write
    WindowDrag* m_stripDrag = nullptr;
    WindowDrag* m_backgroundDrag = nullptr;
};

} // namespace ovalis
