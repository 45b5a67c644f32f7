#pragma once
// The window registry. Touching a window loads it: the accessor creates it
// hidden and runs its Form_Load before returning. While a window is loading
// (its Form_Load touches something that touches it back) the same instance is
// returned and it is not loaded a second time. Unloading runs Form_Unload and
// destroys the window; the next touch loads a fresh one. The registry keeps
// the load order for the exit's "unload every window, the last loaded first".
//
// Each program lists its windows in its own accessor class (the main
// program's is src/app/forms.h); this is the mechanism they share.
#include "platform/form.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace ovalis {

class Program;

class FormRegistry {
public:
    explicit FormRegistry(Program& program) : m_program(program) {}
    // Destroys the windows still loaded, newest first, without running their
    // Form_Unload: unloading is an act of the program, not of clean-up.
    ~FormRegistry();
    FormRegistry(const FormRegistry&) = delete;
    FormRegistry& operator=(const FormRegistry&) = delete;

    // The loaded (or loading) window called `name`, or one made by `make`
    // (returning a new T) and loaded now. A Form_Load that throws leaves the
    // window loaded and passes the error on to the toucher.
    template <class T, class Make> T& touch(const QString& name, Make&& make) {
        if (Form* form = find(name)) return static_cast<T&>(*form);
        T* form = make();
        load(name, form);
        return *form;
    }
    template <class T> T& touch(const QString& name) {
        return touch<T>(name, [this] { return new T(m_program); });
    }

    // The loaded window called `name` without loading it; nullptr if none.
    Form* find(const QString& name) const;
    bool isLoaded(const QString& name) const { return find(name) != nullptr; }
    bool isLoading(const QString& name) const;

    // Runs Form_Unload; unless it cancels, hides the window, forgets it and
    // destroys it once control is back in the event loop. Returns false when
    // cancelled. A window that is not loaded is left alone (true).
    bool unload(Form& form);
    bool unload(const QString& name);
    // Unloads every window, the last loaded first. A window that an unload
    // handler touches again is unloaded in a further pass. A handler that
    // fails does not stop the others: its window is destroyed all the same.
    void unloadAll();

    // Called after an unload has left no window loaded (the settings
    // written first). A running program ends then: once its last window is
    // unloaded nothing of it is left to use.
    std::function<void()> onLastUnloaded;

    // The loaded windows in the order they were loaded.
    QList<Form*> loadedForms() const;

    // The window a close from the desktop (a title bar's close, Alt+F4, a
    // task bar's Close) must not leave the program without: once such a
    // close leaves none of the program's windows showing, the closed
    // window takes its way back to this one (Form::returnTo), unless the
    // program is ending. Where other windows still show then, and this one
    // does not, the way back is owed until this one shows again: when the
    // last of them goes, in whatever order and by whatever means, the
    // closed window takes it then (this one alone, if the closed window has
    // been unloaded). Without it, a program whose other windows are hidden
    // plays on out of the user's reach where the desktop has no
    // notification area. None by default: a program of one window ends
    // with it.
    void setHomeWindow(const QString& name) { m_homeName = name; }
    // The program's exit has begun (the event loop still runs, for the
    // exit's own windows and boxes): no window is brought back from now on.
    void exitBegins() { m_exitBegun = true; }
    // What a window closed from the desktop calls once it is put away.
    void closedFromDesktop(Form& closed);
    // What a window calls when it is shown or hidden (Form::setVisible).
    void shownOrHidden(Form& form, bool shown);

private:
    struct Entry {
        QString name;
        QPointer<Form> form;
        bool loading = false;
        bool unloading = false;
    };

    void load(const QString& name, Form* form);
    void discard(Form& form);
    void lastUnloaded();
    // Once control is back in the event loop (a window is often hidden just
    // before another is shown): the way back owed, if nothing shows.
    void payOwedWayBack();
    Entry* entryFor(const Form& form);
    void dropVanished() const;

    Program& m_program;
    mutable std::vector<Entry> m_entries;   // load order
    std::vector<QPointer<Form>> m_unloaded; // waiting for deletion
    bool m_unloadingAll = false;
    QString m_homeName;
    bool m_exitBegun = false;
    bool m_wayBackOwed = false;
    QPointer<Form> m_owedBy; // the window the desktop closed, which takes the way back owed
};

} // namespace ovalis
