#include "panels/random/autorandomdialog.h"

#include "app/forms.h"
#include "app/frmmain.h"
#include "app/programvalues.h"
#include "platform/numbers.h"
#include "platform/windowdrag.h"

#include <QRegularExpression>
#include <QValidator>

namespace ovalis {

namespace {

// Lets the period box hold only a period, or what may still become one as it is typed (nothing yet, a lone
// point); a number past the top is refused at the key that makes it. Left unfinished, the box goes back to
// the period in force.
class PeriodValidator : public QValidator {
public:
    explicit PeriodValidator(AutoRandomDialog& dialog) : QValidator(&dialog), m_dialog(dialog) {}

    State validate(QString& input, int&) const override {
        static const QRegularExpression number(QStringLiteral("^\\s*[0-9]*\\.?[0-9]*\\s*$"));
        if (!number.match(input).hasMatch()) return Invalid;
        int interval = 0;
        // "12." or " 5 " are periods still being typed: left so, the box shows the period they are.
        if (periodInterval(input, interval)) return periodText(input) == input ? Acceptable : Intermediate;
        return input.contains(QRegularExpression(QStringLiteral("[0-9]"))) ? Invalid : Intermediate;
    }
    void fixup(QString& input) const override { input = m_dialog.period(); }

private:
    AutoRandomDialog& m_dialog;
};

} // namespace

const QStringList& autoRandomPeriods() {
    static const QStringList periods = {QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("5"),
                                        QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                                        QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60")};
    return periods;
}

QString periodText(const QString& text) {
    QString period = text.trimmed();
    // "12." is 12 minutes as the user meant it, and reads back so on the main window's display.
    if (period.endsWith(u'.')) period.chop(1);
    if (period.startsWith(u'.')) period.prepend(u'0');
    return period;
}

bool periodInterval(const QString& text, int& interval) {
    bool ok = false;
    const double minutes = text.trimmed().toDouble(&ok);
    if (!ok || !(minutes >= 0)) return false;
    const double ms = roundHalfEven(minutes * 1000);
    if (ms > 65535) return false;
    interval = int(ms);
    return true;
}

AutoRandomDialog::AutoRandomDialog(Program& program, QString positionSection)
    : Form(program), m_positionSection(std::move(positionSection)) {
    setCaption(QStringLiteral("Auto Randomize"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(twipsToPixels(4680), twipsToPixels(1980));
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    // Keys that reach the dialog itself go on to the hotkeys; a key typed
    // into the period box stays there.
    setForwardKeyDowns(true);

    Picture1.setParent(this);
    placeTwips(&Picture1, 120, 80, 4455, 1455);
    Picture1.setBorderStyle(0);
    Label1.setParent(&Picture1);
    placeTwips(&Label1, 240, 240, 3015, 495);
    Label1.setCaption(QStringLiteral("Randomize every                 minutes"));
    Label1.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1.setWordWrap(false);
    Label2.setParent(&Picture1);
    placeTwips(&Label2, 240, 840, 3495, 255);
    Label2.setCaption(QStringLiteral("Frequency threshold"));
    for (ovalis::Label* l : {&Label1, &Label2})
        l->setBackStyle(0);
    Combo1.setParent(&Picture1);
    // A little right of the design's 1560: the desktop's font is wider than the design's.
    placeTwips(&Combo1, 1800, 200, 615, 315);
    Combo1.setValidator(new PeriodValidator(*this));
    connect(&Combo1, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        int ms = 0;
        if (!periodInterval(text, ms)) return;
        m_period = periodText(text);
        m_interval = ms;
    });
    ucSlider1.setParent(&Picture1);
    placeTwips(&ucSlider1, 1920, 840, 2175, 270);
    ucSlider1.setMax(245);

    chameleonButton6.setParent(this);
    placeTwips(&chameleonButton6, 3440, 1605, 1125, 315);
    chameleonButton6.setCaption(QStringLiteral("Close"));
    chameleonButton6.onClick = [this] { chameleonButton6_Click(); };

    m_drag = new WindowDrag(this);
    m_drag->attach(&Picture1);
}

void AutoRandomDialog::Form_Load() {
    // Where it was closed last (the stored top edge as it is).
    if (!restorePosition(m_positionSection)) openCentredOver();
    for (const QString& item : autoRandomPeriods())
        Combo1.AddItem(item);
    Combo1.setText(QStringLiteral("5"));
}

void AutoRandomDialog::settlePeriod() {
    int ms = 0;
    if (!periodInterval(Combo1.Text(), ms) || Combo1.Text() != m_period) Combo1.setText(m_period);
}

void AutoRandomDialog::Form_Unload(int& Cancel) {
    (void)Cancel;
    storePosition(m_positionSection);
}

void AutoRandomDialog::Form_Activate() {
    frmmain& main = forms(program()).frmmain();
    Label1.setForeColor(main.Label1.ForeColor());
    Label2.setForeColor(main.Label1.ForeColor());
    Picture1.setBackColor(values(program()).schemeColour(8));
    chameleonButton6.setForeColor(main.chameleonbutton1.ForeColor());
    chameleonButton6.setBackColor(main.chameleonbutton1.BackColor());
    chameleonButton6.setBackOver(main.chameleonbutton1.BackOver());
    ucSlider1.setBackcolor(main.ucSlider1.backcolor());
    ucSlider1.setHighlightcolor(main.ucSlider1.highlightcolor());
    ucSlider1.setHighlightcolorend(main.ucSlider1.highlightcolorend());
}

} // namespace ovalis
