#pragma once
// The system check, where the process starts. On the first start it checks
// the DirectX version (our sound layer stands in for it) and waits for
// "Launch Program", which records that the check passed; later starts hand
// over to the splash at once, unseen.
#include "controls/chameleonbutton.h"
#include "controls/checkbox.h"
#include "controls/label.h"
#include "platform/form.h"

namespace ovalis {

class frmLauncher : public Form {
    Q_OBJECT

public:
    explicit frmLauncher(Program& program);

    static constexpr int kRequiredVersion = 7;

    QWidget Picture1; // the title strip
    Label Label2;
    Label lblReq;
    Label lblGot;
    Label Label1;     // pass text
    Label lblwarning; // fail text
    chameleonButton Command2; // "Launch Program"
    chameleonButton Command3; // "Get DirectX"
    chameleonButton chameleonbutton1; // "X"
    CheckBox chk1;

    void Form_Load() override;
    void Command2_Click();
    void Command3_Click();
    void chameleonbutton1_Click();

    // The settings that record the passed check.
    static QString flagSection() { return QStringLiteral("Options"); }
    static QString flagKey() { return QStringLiteral("Show Tips at Start2"); }
    // The setting (same section) holding the address of the DirectX page.
    static QString pageKey() { return QStringLiteral("DirectX Page"); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ovalis
