/*
 * Keeps two parallel lists, the names of the sounds fired and the place each came from, and passes
 * the newest pair on to the main window. The random banks append one line to both lists for each
 * sound they fire; Timer1 then selects the last lines, copies their texts to the main window's
 * Text4 and Text5 and trims the top. Line n of one list belongs to line n of the other, so
 * whatever adds, clears or removes must treat both alike.
 */
#include "panels/random/Frmsoundindent.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "media/frmremote2.h"
#include "platform/windowdrag.h"

namespace ovalis {

namespace {

// The main window's background picture box, and the text colour of the
// remote's picture list, as far as those windows carry them; otherwise the
// scheme roles their own colour routines give them (8 and 13).
template <class Main> std::int64_t mainBackColor(Main& main, const ProgramValues& v) {
    // The member test chooses a branch at compile time, which works only inside a template: in a
    // plain function a window lacking the member would be a compile error instead of taking the
    // scheme colour.
    if constexpr (requires { main.Picture1.BackColor(); })
        return main.Picture1.BackColor();
    else
        return v.schemeColour(8);
}

template <class Remote> std::int64_t remoteListColor(Remote& remote, const ProgramValues& v) {
    if constexpr (requires { remote.File3.ForeColor(); })
        return remote.File3.ForeColor();
    else
        return v.schemeColour(13);
}

} // namespace

Frmsoundindent::Frmsoundindent(Program& program) : Form(program) {
    setCaption(QStringLiteral("Sounds Played"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(4095), twipsToPixels(5970));
    // Its stored place is never read back: it opens over the main window.
    openCentredOver();
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);

    Picture1.setParent(this);
    placeTwips(&Picture1, 80, 80, 3930, 5415);
    Picture1.setBorderStyle(0);
    // The two headings are wider than the design's, for our wider font.
    Label1.setParent(&Picture1);
    placeTwips(&Label1, 170, 120, 1250, 255);
    Label1.setCaption(QStringLiteral("Sound Playing"));
    Label2.setParent(&Picture1);
    placeTwips(&Label2, 1440, 120, 900, 255);
    Label2.setCaption(QStringLiteral("Location"));
    for (ovalis::Label* l : {&Label1, &Label2}) {
        l->setBackStyle(0);
        l->setWordWrap(false);
    }
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    list1.setParent(&Picture1);
    placeTwips(&list1, 120, 360, 1335, 4320);
    List2.setParent(&Picture1);
    placeTwips(&List2, 1440, 360, 2295, 4320);
    for (ListBox* l : {&list1, &List2})
        l->setFont(tahoma);
    chameleonButton3.setParent(&Picture1);
    placeTwips(&chameleonButton3, 120, 4845, 3615, 375);
    chameleonButton3.setCaption(QStringLiteral("Clear List"));
    chameleonButton3.onClick = [this] { chameleonButton3_Click(); };
    chameleonButton2.setParent(this);
    placeTwips(&chameleonButton2, 2760, 5520, 1215, 375);
    chameleonButton2.setCaption(QStringLiteral("Close"));
    chameleonButton2.onClick = [this] { chameleonButton2_Click(); };

    m_drag = new WindowDrag(this);
    m_drag->attach(this);
    m_drag->attach(&Picture1);

    // Puts the placeholder lines in before the timer is set up, so its first tick finds an entry
    // to select.
    chameleonButton3_Click();
    Timer1.setParent(this);
    Timer1.setInterval(200);
    Timer1.onTimer = [this] { Timer1_Timer(); };
}

void Frmsoundindent::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(QStringLiteral("Settings25"));
}

void Frmsoundindent::chameleonButton3_Click() {
    list1.Clear();
    List2.Clear();
    list1.AddItem(QStringLiteral("Waiting..."));
    List2.AddItem(QStringLiteral("Waiting..."));
}

// Closing only hides the window; the lists and Timer1 carry on, so the main window's display stays
// current.
void Frmsoundindent::chameleonButton2_Click() {
    Hide();
}

void Frmsoundindent::Timer1_Timer() {
    // Text() gives the selected line, so the last one has to be selected before the two texts are
    // copied.
    list1.setListIndex(list1.ListCount() - 1);
    List2.setListIndex(List2.ListCount() - 1);
    frmmain& main = forms(program()).frmmain();
    main.Text4.setText(list1.Text());
    main.Text5.setText(List2.Text());
    // One entry per tick, so a burst of sounds stays readable for a moment.
    if (list1.ListCount() > kKeep) list1.RemoveItem(0);
    // With 24 lines, three ticks (600 ms) bring a list back to 21. Both lists pass the same test
    // in the same tick, which keeps their lines paired.
    if (List2.ListCount() > kKeep) List2.RemoveItem(0);
}

// The picture box and the list text follow the present colours of the main window and the remote,
// so on a scheme change those two windows have to be coloured first.
void Frmsoundindent::docolors() {
    Forms f(program());
    const ProgramValues& v = values(program());
    Picture1.setBackColor(mainBackColor(f.frmmain(), v));
    for (ListBox* l : {&list1, &List2}) {
        l->setBackColor(v.schemeColour(12));
        l->setForeColor(remoteListColor(f.frmremote2(), v));
    }
    Label1.setForeColor(v.schemeColour(10));
    Label2.setForeColor(v.schemeColour(10));
    for (chameleonButton* b : {&chameleonButton2, &chameleonButton3}) {
        b->setBackColor(v.schemeColour(5));
        b->setForeColor(v.schemeColour(6));
        b->setBackOver(v.schemeColour(7));
    }
}

} // namespace ovalis
