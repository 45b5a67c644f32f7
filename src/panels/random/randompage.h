#pragma once
// What the random banks and the custom random page share: twenty-eight
// one-shot slots in two columns of fourteen, numbered alike on both pages,
// and the bulk buttons of their volume and frequency columns. Slot k owns the
// label Label[labelNumber(k)], the volume slider ucSlider[volumeNumber(k)]
// and the frequency slider ucSlider[frequencyNumber(k)]. Each page owns its
// controls and hands its arrays and its "All" toggle here once.
#include "app/soundpage.h"

#include <array>
#include <span>

namespace ovalis {

class RandomPage : public SoundPage {
    Q_OBJECT

public:
    static constexpr int kSlots = 28;

    // Control numbers of slot k's label (7-19, 21-35), volume slider (1-18,
    // 35-39, 42-46) and frequency slider (21-34, 47-60).
    static int labelNumber(int k);
    static int volumeNumber(int k);
    static int frequencyNumber(int k);

    ovalis::ucSlider& volumeSlider(int k) { return m_sliders[std::size_t(volumeNumber(k))]; }
    ovalis::ucSlider& frequencySlider(int k) { return m_sliders[std::size_t(frequencyNumber(k))]; }
    ovalis::Label& slotLabel(int k) { return m_labels[std::size_t(labelNumber(k))]; }

    // The bulk buttons. Volume: "<<" sets the page's floor, "<" and ">" step
    // by 25, ">>" sets 255. Frequency: "<<" sets 0 and "<" steps down by 25
    // on every slot; ">" steps up by 25 and ">>" sets 255 only on the slots
    // that sound (a frequency above 0), unless "All" is down. The sliders
    // keep themselves in range: a step past an end stops there.
    void chameleonButton9_Click();
    void chameleonButton4_Click();
    void chameleonButton5_Click();
    void chameleonButton18_Click();
    void chameleonButton6_Click();
    void chameleonButton8_Click();
    void chameleonButton7_Click();
    void chameleonButton19_Click();

protected:
    RandomPage(Program& program, const QString& title);

    // The page's sliders and labels, by their numbers, and its "All" toggle.
    template <std::size_t S, std::size_t L>
    void takeSlots(std::array<ovalis::ucSlider, S>& sliders, std::array<ovalis::Label, L>& labels,
                   chameleonButton& all) {
        m_sliders = sliders;
        m_labels = labels;
        m_all = &all;
    }

    // What volume "<<" sets.
    int m_volumeFloor = 0;

private:
    void setColumn(bool frequency, int value, bool soundingOnly = false);
    void stepColumn(bool frequency, int step, bool soundingOnly = false);
    bool allDown() const;

    std::span<ovalis::ucSlider> m_sliders;
    std::span<ovalis::Label> m_labels;
    chameleonButton* m_all = nullptr;
};

} // namespace ovalis
