/*
 * Keeps a program's windows in load order, creating and destroying them on request. An entry is
 * recorded before its load handler runs and dropped before the window is hidden and queued for
 * deletion, so a lookup by name finds a window while it loads but no longer once it is discarded.
 * Handlers may call back in here, so state is looked up again after they run. The same entries
 * decide when the last window is gone and whether a desktop close must lead back to the home
 * window.
 */
#include "platform/formregistry.h"

#include "platform/program.h"

#include <QTimer>

#include <algorithm>

namespace ovalis {

FormRegistry::~FormRegistry() {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        delete it->form.data();
    m_entries.clear();
    // Discarded windows whose deferred deletion has not run yet; those already destroyed read as
    // null, and deleting null does nothing.
    for (QPointer<Form>& form : m_unloaded)
        delete form.data();
}

// Erasing shifts the vector, and the lookups call this first, so an Entry pointer must not be kept
// across another lookup.
void FormRegistry::dropVanished() const {
    std::erase_if(m_entries, [](const Entry& e) { return e.form.isNull(); });
}

Form* FormRegistry::find(const QString& name) const {
    dropVanished();
    for (const Entry& e : m_entries) {
        if (e.name == name) return e.form.data();
    }
    return nullptr;
}

bool FormRegistry::isLoading(const QString& name) const {
    dropVanished();
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.name == name && e.loading; });
}

FormRegistry::Entry* FormRegistry::entryFor(const Form& form) {
    dropVanished();
    for (Entry& e : m_entries) {
        if (e.form == &form) return &e;
    }
    return nullptr;
}

void FormRegistry::load(const QString& name, Form* form) {
    form->m_formName = name;
    form->hide();
    // Recorded as loading before Form_Load runs, so a touch back from the handler finds this
    // instance instead of making another.
    m_entries.push_back({name, form, true, false});
    struct LoadingDone {
        FormRegistry& registry;
        Form* form;
        // Runs on a throw from Form_Load as well, so the entry never stays marked as loading.
        ~LoadingDone() {
            if (Entry* e = registry.entryFor(*form)) e->loading = false;
            form->m_placeAtLoad = form->pos();
        }
    } done{*this, form};
    form->Form_Load();
}

bool FormRegistry::unload(Form& form) {
    Entry* entry = entryFor(form);
    // An unload asked for again from inside the window's own Form_Unload ends here, so the handler
    // is not re-entered.
    if (!entry || entry->unloading) return true;
    entry->unloading = true;
    int cancel = 0;
    try {
        form.Form_Unload(cancel);
    } catch (...) {
        if (Entry* e = entryFor(form)) e->unloading = false;
        throw;
    }
    // The handler may have loaded or unloaded windows and so moved the entries; the earlier
    // pointer can no longer be used.
    entry = entryFor(form);
    if (!entry) return true;
    if (cancel != 0) {
        entry->unloading = false;
        return false;
    }
    discard(form);
    if (m_entries.empty() && !m_unloadingAll) lastUnloaded();
    return true;
}

void FormRegistry::discard(Form& form) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.form == &form; });
    form.hide();
    form.deleteLater();
    std::erase_if(m_unloaded, [](const QPointer<Form>& f) { return f.isNull(); });
    m_unloaded.emplace_back(&form);
}

bool FormRegistry::unload(const QString& name) {
    Form* form = find(name);
    return form ? unload(*form) : true;
}

void FormRegistry::unloadAll() {
    // Bounded: two windows whose unload handlers touch each other would
    // otherwise reload one another for ever.
    m_unloadingAll = true;
    // With A then B loaded, and A's handler touching B: pass one unloads B, then A, which loads a
    // new B; pass two unloads that; pass three finds nothing.
    for (int pass = 0; pass < 4; ++pass) {
        const QList<Form*> loaded = loadedForms();
        if (loaded.isEmpty()) break;
        bool progress = false;
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
            QPointer<Form> form(*it);
            if (!form) continue;
            try {
                if (unload(*form)) progress = true;
            } catch (...) {
                if (form && entryFor(*form)) discard(*form);
                progress = true;
            }
        }
        // Every window left has cancelled, so another pass would only ask again.
        if (!progress) break;
    }
    m_unloadingAll = false;
    if (m_entries.empty()) lastUnloaded();
}

void FormRegistry::lastUnloaded() {
    // What the windows stored as they unloaded goes to the disk before the
    // program is told it may end: the exit routine's unloads, a TERM's, the
    // end of the event loop's.
    m_program.flushSettings();
    if (onLastUnloaded) onLastUnloaded();
}

void FormRegistry::closedFromDesktop(Form& closed) {
    // Every window unloading (an end request's close, the end of the run) is the program ending too.
    if (m_homeName.isEmpty() || m_exitBegun || m_unloadingAll) return;
    Form* home = find(m_homeName);
    if (!home || home == &closed) return;
    // A minimised window still counts: the task bar leads back to it.
    const QList<Form*> loaded = loadedForms();
    const bool anotherShows = std::any_of(loaded.begin(), loaded.end(),
                                          [&](Form* form) { return form != &closed && form->isVisible(); });
    if (!anotherShows) {
        closed.returnTo(*home);
    } else if (!home->isVisible()) {
        m_wayBackOwed = true;
        m_owedBy = &closed;
    }
}

void FormRegistry::shownOrHidden(Form& form, bool shown) {
    if (!m_wayBackOwed) return;
    Form* home = find(m_homeName);
    if (shown) {
        if (&form == home) m_wayBackOwed = false; // the user is back
        return;
    }
    // With home as the timer's context, the call is dropped if home is destroyed first.
    if (home) QTimer::singleShot(0, home, [this] { payOwedWayBack(); });
}

void FormRegistry::payOwedWayBack() {
    if (!m_wayBackOwed || m_exitBegun || m_unloadingAll) return;
    Form* home = find(m_homeName);
    if (!home) return;
    const QList<Form*> loaded = loadedForms();
    if (std::any_of(loaded.begin(), loaded.end(), [](Form* form) { return form->isVisible(); })) return;
    // Cleared before returning, as several hides may have queued several calls and only one may
    // pay.
    m_wayBackOwed = false;
    // The window that owed it is never the main window (see closedFromDesktop).
    if (m_owedBy && stillLoaded(*m_owedBy))
        m_owedBy->returnTo(*home);
    else
        home->Show();
}

QList<Form*> FormRegistry::loadedForms() const {
    dropVanished();
    QList<Form*> forms;
    for (const Entry& e : m_entries)
        forms.append(e.form.data());
    return forms;
}

} // namespace ovalis
