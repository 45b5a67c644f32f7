#pragma once
// The MP3 player: plays the playlist's files beside the soundscape with a volume of its own, outside the
// effects. The playlist itself (names and paths) belongs to frmList; this window steps through it.
#include "controls/chameleonbutton.h"
#include "controls/label.h"
#include "controls/lcd.h"
#include "controls/picture.h"
#include "controls/timer.h"
#include "controls/ucslider.h"
#include "platform/dialogs.h"
#include "platform/form.h"
#include "platform/mediaplayer.h"
#include "platform/windowdrag.h"

#include <functional>

namespace ovalis {

class frmmainmp3 : public Form {
    Q_OBJECT

public:
    explicit frmmainmp3(Program& program);

    PictureBox Picture1; // everything but a thin margin; the drag surface
    LCD LCD1;            // line 1 the track or the state, line 3 the play time
    ucSlider slider1;    // play position in seconds; moving it seeks
    ucSlider hscroll1;   // volume, 1 to 5000
    MediaPlayer MediaPlayer1;
    Timer Timer1;          // the time display
    Timer Timer3;          // started by the remote's volume slider; nothing runs on it
    ovalis::Label lblTime; // the formatted play time (hidden)
    ovalis::Label Label3;  // the volume glyph
    chameleonButton Command4, command7, cmdplay, Command3, command5; // previous, stop, play, next, open
    chameleonButton optrnd;                                          // "Random" (two-state)
    chameleonButton Check1;                                          // "PL": the playlist shown (two-state)
    chameleonButton chameleonbutton1;                                // "X"
    CommonDialog CommonDialog1;
    QString Text1; // the path the playlist handed over last

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_Activate() override;

    void cmdplay_Click();
    void Command7_Click();
    void Command3_Click();
    void Command4_Click();
    void command5_Click();
    void hscroll1_Scroll();
    void Check1_Click();
    void chameleonbutton1_Click();
    void MediaPlayer1_EndOfStream();
    // Says that a file could not be played: at an end of track that fails to start the next one, and when
    // the open file stopped short on damage, before that end is handled as any other.
    void MediaPlayer1_Error();
    void slider1_Change();
    void Timer1_Timer();
    void lblTime_Change();
    void docolors();
    // Puts the CD player above this window and the playlist below it.
    void dock();
    // Gives slider1 the length of the open file as its range. The value the slider keeps from the last seek
    // is moved into the new range without seeking: a track that has just started plays from its start.
    void showLength();

    // m:ss for a play position in seconds.
    static QString timeText(double seconds);
    // The player's volume (hundredths of a dB) for volume V (1 to 5000) under master M (0 to 100); a master
    // of 0 is silence.
    static int playerVolume(int volume, int master);

    // Counts the playlist's own hand-overs of an entry to the player (its selection handling starts what it
    // selects), so an operation that selected the entry does not start it a second time.
    int listStarts = 0;

    // The desktop's own window move, which a press on the bare background hands the drag to; false where
    // the desktop offers none. Tests put a stand-in here.
    std::function<bool(QWidget*)> systemMove = startSystemMove;

protected:
    // Docked one under another, the players keep in view as one stack.
    std::vector<QWidget*> keptInViewWith() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Selects entry `index` in both lists (which starts it through the playlist), shows its name.
    bool selectAndStart(int index);
    void showTrack(const QString& name);
    bool dragOption();

    bool m_settingRange = false;
    WindowDrag* m_drag = nullptr;     // Picture1
    WindowDrag* m_formDrag = nullptr; // the margin, where the desktop's own move is not offered
};

} // namespace ovalis
