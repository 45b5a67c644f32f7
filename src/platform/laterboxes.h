#pragma once
// Boxes asked for while a timer's slot runs, shown from the event loop once the slot has returned.
//
// Qt does not run a timer again while its own slot is still running, and a slot that waits on a box runs for
// as long as the box is up: a scheduler whose load raised a box would lose every change that fell due behind
// it, a slideshow whose picture could not be read would stop. So the slot goes on and its box waits for the
// event loop, where the timers run under it. The boxes shown this way come one at a time, in the order they
// were asked for, each once the one before it is answered; a box that only tells, asked for again while the
// same box still waits its turn, is shown once for both (a timer that meets the same fault every second piles
// up no boxes behind the one the user has not answered yet).
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ovalis {

// Marks, on the window's thread, that a timer's slot is running (for as long as the object lives).
class TimerSlot {
public:
    TimerSlot() { ++s_depth; }
    ~TimerSlot() { --s_depth; }
    TimerSlot(const TimerSlot&) = delete;
    TimerSlot& operator=(const TimerSlot&) = delete;

    static bool running() { return s_depth > 0; }

private:
    static inline thread_local int s_depth = 0;
};

class LaterBoxes {
public:
    struct Box {
        // What tells the box apart; empty for a box that is never shown once for two (a question).
        QString sameAs;
        std::function<int()> show;                     // raises the box, gives its answer
        std::vector<std::function<void(int)>> answers; // what follows its answer, each in turn
    };
    // Runs from the event loop, after the boxes asked for before it; not at all when this object has gone by
    // then.
    void add(Box box);

private:
    struct Waiting {
        std::deque<Box> boxes;
        bool posted = false;  // a turn of the event loop is asked for
        bool showing = false; // a box of the queue is up: the ones after it wait for its answer
    };
    static void showAll(const std::shared_ptr<Waiting>& waiting);

    std::shared_ptr<Waiting> m_waiting = std::make_shared<Waiting>();
};

} // namespace ovalis
