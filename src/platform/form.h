#pragma once
// The base of every window. A window is loaded through the window registry
// (Program::registry()), which creates it hidden and runs its Form_Load; Unload()
// runs Form_Unload and destroys it. Positions and sizes are in twips, as the
// windows store and compare them.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace ovalis {

class Program;

class Form : public QWidget {
    Q_OBJECT

public:
    explicit Form(Program& program, QWidget* parent = nullptr);
    ~Form() override;

    Program& program() const { return m_program; }
    // The name the registry knows this window by (empty outside the registry).
    const QString& formName() const { return m_formName; }

    // Handlers a window overrides.
    virtual void Form_Load() {}
    // Set Cancel to a non-zero value to keep the window loaded.
    virtual void Form_Unload(int& Cancel) { (void)Cancel; }
    // Each time the window becomes the program's active window.
    virtual void Form_Activate() {}
    virtual void Form_KeyDown(int& KeyCode, int& Shift) {
        (void)KeyCode;
        (void)Shift;
    }

    // Unloads through the registry (runs Form_Unload; the window is destroyed
    // once control returns to the event loop). Returns false when cancelled.
    bool Unload();

    // Shows the window, raised and active. A window the user had minimised
    // comes back as it was before: being asked to show it is being asked to
    // see it, and a hidden window shown minimised would only reach the task bar.
    // Whichever way a minimised window comes back (this, a task bar, the
    // window manager's own list), it is shown normal from then on.
    void Show();
    void Hide() { hide(); }
    // The way from this window back to `home` (FormRegistry::setHomeWindow)
    // when the desktop has closed it and nothing else of the program shows:
    // by default `home` is shown. A window with a way back of its own
    // takes it here.
    virtual void returnTo(Form& home) { home.Show(); }
    // Whether a close from the desktop only hides the window, as its own
    // close does, instead of unloading it: for windows that live from the
    // start to the exit and run while hidden.
    void setDesktopCloseHides(bool on) { m_desktopCloseHides = on; }
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    // Key preview: every key-down in the window's controls reaches
    // Form_KeyDown first, as well as those of the window itself.
    bool KeyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on);
    // When on, every key-down that reaches Form_KeyDown is then passed to the
    // program-wide hotkey dispatcher (Program::forwardKeyDown).
    void setForwardKeyDowns(bool on) { m_forwardKeyDowns = on; }

    // Geometry in twips.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void Move(double left, double top);
    void Move(double left, double top, double width, double height);

    // Window positions in the settings store under the program's title:
    // "MainLeft" and "Maintop" are read (the top edge plus `topOffset`
    // twips), "Mainleft" and "Maintop" are written. Restoring returns whether
    // there was a place to go to: a missing key, a value that is no number,
    // or 0, 0 (what an older unload of a window never shown wrote) is none,
    // and the window is not moved. A place read back is kept in view
    // (keepInView): it may come from a larger or another screen. Storing
    // writes what storePlace does.
    bool restorePosition(const QString& section, int topOffset = 0);
    void storePosition(const QString& section);

    // One value of a stored place (`app`, `section`, `key`): the number the
    // store holds, or none. It is remembered for storePlace.
    std::optional<double> readPlace(const QString& app, const QString& section, const QString& key);
    // Stores the window's left and top edges, in twips, as the values
    // `leftKey` and `topKey`: only what this run changed. Another program
    // on the same settings may have stored a place since this one read its
    // own, and an unchanged value written back would undo it. So a window
    // that was neither shown nor moved since its load stores nothing (it has
    // no new place), and a value equal to the one readPlace read is not
    // written again.
    void storePlace(const QString& app, const QString& section, const QString& leftKey,
                    const QString& topKey);
    // At its first showing the window opens centred over the loaded window
    // `formName` (the main window when that one is not loaded), on that
    // window's screen. A Move before then keeps the window where it was put.
    void openCentredOver(const QString& formName = QStringLiteral("frmmain"));
    // True while the window still waits for that first showing: it has no
    // place of its own yet.
    bool awaitsFirstPlace() const { return !m_centreOver.isEmpty(); }
    // Brings the window wholly into view, frame and all (keepInView in
    // screenarea.h): now, at its next showing, and once more when the desktop
    // has framed it, as a desktop's frame is known only then. Every window
    // does so by itself wherever it shows at a place of its own: at its first
    // showing, and at a showing after it was moved or resized while hidden. A
    // window shown again as it was last seen stays there (the program may
    // have docked it to a corner of the whole screen, under a panel), and one
    // maximised or full screen is the desktop's to place.
    void keepInView();

    void setVisible(bool visible) override;

protected:
    // The windows this one keeps in view with, itself among them: windows docked to each other are moved
    // by one step (keepInView in screenarea.h) and stay docked. By default the window alone.
    virtual std::vector<QWidget*> keptInViewWith() { return {this}; }

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FormRegistry;
    void dispatchKeyDown(QKeyEvent* event);

    Program& m_program;
    QString m_formName;
    bool m_keyPreview = false;
    bool m_forwardKeyDowns = false;
    bool m_desktopCloseHides = false;
    QString m_centreOver; // the window to open over at the first showing; empty: none
    // What keepInView still has to do: bring the window into view at its next
    // showing, and once the desktop has framed it.
    bool m_fitAtShowing = false;
    bool m_fitOnceFramed = false;
    // Where the window stood when it was last hidden; none before its first showing.
    std::optional<QRect> m_placeSeen;
    void fitOnceFramed();
    // Maximised or full screen: the desktop gives the window its place and size.
    bool placedByDesktop() const;
    // What storePlace compares with: whether the window has been shown, where
    // its load left it (none for a window the registry did not load), and
    // the place values read, by application, section and key without regard
    // to case.
    bool m_shown = false;
    std::optional<QPoint> m_placeAtLoad;
    std::map<QString, double> m_placeRead;
};

// Whether `form` is still the loaded window of its name. An unloaded window is destroyed only from the event
// loop: an answer that comes late, between the two, must leave it alone.
bool stillLoaded(Form& form);

} // namespace ovalis
