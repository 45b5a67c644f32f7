#pragma once
// Boxes asked for while a timer's slot runs, shown from the event loop once the slot has returned.
//
// Qt does not run a timer again while its own slot is still running, and a slot that waits on a box runs for
// as long as the box is up: a scheduler whose load raised a box would lose every change that fell due behind
// it, a slideshow whose picture could not be read would stop. So the slot goes on and its box waits for the
// event loop, where the timers run under it. The boxes shown this way come one at a time, in the order they
// were asked for, each once the one before it is answered.
//
// A box that only tells, asked for again while the same box is up or still waits its turn, is not raised
// again: the second report joins the first and what follows it runs on that box's answer. A timer that meets
// the same fault every second, or a picture whose disk answers late, piles up no boxes over or behind the
// one the user has not answered yet. The boxes shown at once, outside a timer's slot, are kept track of here
// for that too (showNow).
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
    // then. A box that only tells, while the same box is up or waits its turn, joins that one instead.
    void add(Box box);
    // Raises the box at once, here, and returns once its answers have run, those of the reports that joined
    // it while it was up after its own. A box that only tells, while the same box is up (a picture's disk
    // answering late under the box the slideshow's tick raised for it) or waits its turn, joins that one
    // and is not raised.
    void showNow(Box box);
    // Every box still waiting for its turn comes now, here, in order: the exit takes what they say into its
    // own message, and there is no later turn of the event loop for them.
    void showWaiting();

private:
    struct Waiting {
        std::deque<Box> boxes;
        std::vector<Box*> up; // the boxes up now, from here or from the queue, the innermost last
        bool posted = false;  // a turn of the event loop is asked for
        bool showing = false; // a box of the queue is up: the ones after it wait for its answer
    };
    static void showAll(const std::shared_ptr<Waiting>& waiting);
    static void showAndAnswer(Waiting& waiting, Box& box);
    bool joined(Box& box);

    std::shared_ptr<Waiting> m_waiting = std::make_shared<Waiting>();
};

} // namespace ovalis
