#pragma once
// The updater window: a banner to drag it by, the web-update control's
// display, "Update Now" and "Close".
#include "controls/chameleonbutton.h"
#include "controls/handledrag.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "platform/form.h"

#include <functional>
#include <memory>

namespace ovalis::updater {

class WebUpdate;

// Where the updater window gets its web-update control: the real one unless
// a test puts a double here (program.shared<WebUpdateMaker>()) before the
// window loads.
struct WebUpdateMaker {
    std::function<WebUpdate*()> make;
};

class Form3 : public Form {
    Q_OBJECT

public:
    explicit Form3(Program& program);

    void Form_Unload(int& Cancel) override;

    void cmddownload_Click();
    void cmdcancel_Click();
    void Image1_MouseDown(const MouseArgs& args);
    void Image1_MouseMove(const MouseArgs& args);

    // The addresses "Update Now" gives the control, on the update host kept
    // as a setting; both empty when none is set.
    QString versionFileAddress() const;
    QString installerAddress() const;
    // The installer's upper size in bytes: the setting "Update Size Limit"
    // beside the host, in megabytes, 512 when it is not set.
    qint64 installerSizeLimit() const;

    Image Image1;
    Label lblTitle;
    PictureBox Picture1;
    QWidget Frame1;
    WebUpdate* ctlWebUpdate = nullptr;
    chameleonButton cmddownload;
    chameleonButton cmdcancel;

private:
    QString address(const QString& path) const;

    HandleDrag m_drag;
    bool m_updating = false;
    bool m_closeWhenDone = false;
};

} // namespace ovalis::updater
