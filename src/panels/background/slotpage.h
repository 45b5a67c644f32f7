#pragma once
// What the pages of looping slots share: both background banks, the custom
// background page and the Bwaves page. Slot k owns the switch Check[k], the
// volume slider ucSlider[k] and the pan slider ucSlider[20 + k]; on the pages
// whose volumes drift (DriftPage: all but Bwaves) also the speed slider
// ucSlider[41 + k], Timer[k] and the range pair Text/VScroll[2k - 1] (low)
// and [2k] (high).
//
// Each page owns its controls, numbered as its design numbers them, and
// hands its arrays here once. What a slot's sliders, ticks and spinners and
// the bulk buttons do is here; what differs between the pages (where a
// slot's sample comes from, when a channel is the slot's own, which sliders a
// bulk column walks) stays in each page: its Check_Click, applyVolume,
// applyPan and the columns it sets.
#include "app/soundpage.h"
#include "controls/checkbox.h"
#include "controls/scrollbar.h"
#include "controls/textbox.h"
#include "controls/timer.h"
#include "panels/background/loopslots.h"

#include <QFont>

#include <array>
#include <span>
#include <vector>

namespace ovalis {

class SlotPage : public SoundPage {
    Q_OBJECT

public:
    // A slot slider changed: ucSlider[1..] the volumes, [21..] the pans and,
    // on the drifting pages, [42..] the speeds.
    void ucSlider_Change(int Index);

    // The bulk buttons of the volume (1 to 4) and pan (5 to 8) columns: "<<"
    // sets 0, "<" and ">" step by 15, ">>" sets 250, not the sliders' 255, so
    // ">" still lifts a slot above it. The sliders keep themselves in range.
    void chameleonButton1_Click();
    void chameleonButton2_Click();
    void chameleonButton3_Click();
    void chameleonButton4_Click();
    void chameleonButton5_Click();
    void chameleonButton6_Click();
    void chameleonButton7_Click();
    void chameleonButton8_Click();
    // Stop all: clears every slot's switch.
    void chameleonButton9_Click();

protected:
    SlotPage(Program& program, Group group, const QString& title, int slotCount);

    // The page's switches and sliders, indexed by their numbers.
    template <std::size_t C, std::size_t S>
    void takeSlots(std::array<CheckBox, C>& boxes, std::array<ovalis::ucSlider, S>& sliders) {
        m_boxes = boxes;
        m_sliders = sliders;
    }

    ovalis::ucSlider& sliderAt(int n) { return m_sliders[std::size_t(n)]; }
    std::span<ovalis::ucSlider> slotSliders() { return m_sliders; }
    // Slot k's volume and pan sliders report to ucSlider_Change.
    void hookSliders(int k);

    // Slot k's volume and pan to the sound library.
    virtual void applyVolume(int k) = 0;
    virtual void applyPan(int k) = 0;
    // Slot k's speed to its drift timer, on the pages that drift.
    virtual void applySpeed(int k) { (void)k; }

    // After a record has set the sliders, every slot takes what was loaded,
    // even where a value did not change: the volumes, the master copy to the
    // main window, the pans, with `otherMirrors` the MP3 and other-group
    // copies, then the speeds.
    void applyLoaded(bool otherMirrors);

    void groupVolumeChanged() override;
    void masterVolumeChanged() override;

    // The slider numbers the volume and pan buttons walk, in order.
    std::vector<int> m_volumeColumn;
    std::vector<int> m_panColumn;

private:
    const int m_slotCount;
    std::span<CheckBox> m_boxes;
    std::span<ovalis::ucSlider> m_sliders;
};

class DriftPage : public SlotPage {
    Q_OBJECT

public:
    // Slot k's drift timer ticked: its volume steps toward its target.
    void Timer_Timer(int Index);
    // A range box changed: its slot draws a new target.
    void Text_Change(int Index);
    void VScroll_Change(int Index);
    // (high - low) x a uniform random number + low, to the nearest whole
    // number, halves to even.
    qint16 Rnd2(qint16 low, qint16 high);

    // The speed buttons: "<<" 0 (no drift), "<" and ">" step by 50, ">>" 999.
    void chameleonButton18_Click();
    void chameleonButton19_Click();
    void chameleonButton20_Click();
    void chameleonButton21_Click();
    // Range steps work on the spinner values, which run against the shown
    // numbers: the low bounds move by 15 ("+" 42, "-" 43), the high bounds by
    // 5 ("+" 44, "-" 45).
    void chameleonButton42_Click();
    void chameleonButton43_Click();
    void chameleonButton44_Click();
    void chameleonButton45_Click();

    // The value each slot's volume drifts toward; 0 until its first tick.
    std::array<qint16, 18> DriftTarget{};

protected:
    DriftPage(Program& program, Group group, const QString& title, int slotCount);

    // The page's range boxes, spinners and drift timers, by their numbers.
    template <std::size_t R, std::size_t T>
    void takeDrift(std::array<TextBox, R>& texts, std::array<VScrollBar, R>& spinners,
                   std::array<ovalis::Timer, T>& timers) {
        m_texts = texts;
        m_spinners = spinners;
        m_timers = timers;
    }

    // Range pair n's box and spinner as every drifting page starts them; the
    // box shows "0" (low) or "250" (high) until a change settles it. The
    // box's own change handler is the page's to hook.
    void setUpRange(int n, const QFont* font, int min, int value);
    // Slot k's speed slider reports to ucSlider_Change; its timer stands
    // still, at 20 ms until a speed is applied, and ticks Timer_Timer.
    void setUpDrift(int k);

    void applySpeed(int k) override;
    // When slot k's tick looks for arrival.
    virtual DriftOrder driftOrder(int k) const;

    // The slider numbers the speed buttons walk, and the last low spinner
    // the range buttons reach (its high partner is the next).
    std::vector<int> m_speedColumn;
    int m_lastLowSpinner = 0;

private:
    std::span<TextBox> m_texts;
    std::span<VScrollBar> m_spinners;
    std::span<ovalis::Timer> m_timers;
};

} // namespace ovalis
