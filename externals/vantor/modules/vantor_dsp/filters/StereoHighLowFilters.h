#pragma once

#include "vantor_dsp/filters/VicanekFilter.h"

#include <atomic>
#include <cstdint>

namespace Vantor
{

/** A left and right high-pass and low-pass pair (the echo and wet filters of the delay and the
    plate reverb) whose corner frequencies any thread may set while another one processes.

    A setter stores the wanted frequency and then moves a change counter with release ordering;
    it never touches the sections the processing runs. The processing thread calls
    applyPendingFrequencies at the start of every block: one acquire load when nothing changed,
    otherwise it redesigns its own sections' coefficients from the newest frequencies and keeps
    their memory. A frequency stored while the processing reads may be applied twice, which
    changes nothing. Nothing here allocates, locks or calls the system.

    The sections are the processing thread's own; getDesign gives, on any thread, the section the
    newest frequencies design (with cleared memory). The rate hook and construction, where no block
    runs, apply everything at once. */
class StereoHighLowFilters
{
public:
    enum Index : int
    {
        leftHighPass = 0,
        rightHighPass = 1,
        leftLowPass = 2,
        rightLowPass = 3
    };

    StereoHighLowFilters (float highPassFrequency, float lowPassFrequency, float sampleRate) noexcept
        : highPassWanted (highPassFrequency), lowPassWanted (lowPassFrequency), rate (sampleRate)
    {
        for (int i = 0; i < 4; ++i)
        {
            sections[i].kind = kindOf (i);
            sections[i].sampleRate = sampleRate;
        }
        designSections();
    }

    StereoHighLowFilters (const StereoHighLowFilters&) = delete;
    StereoHighLowFilters& operator= (const StereoHighLowFilters&) = delete;

    /** Any thread: the newest frequency wins. */
    void setHighPassFrequency (float hz) noexcept
    {
        highPassWanted.store (hz, std::memory_order_relaxed);
        changes.fetch_add (1, std::memory_order_release);
    }

    void setLowPassFrequency (float hz) noexcept
    {
        lowPassWanted.store (hz, std::memory_order_relaxed);
        changes.fetch_add (1, std::memory_order_release);
    }

    /** The processing thread, at block start: takes up frequencies set since the last call. */
    void applyPendingFrequencies() noexcept
    {
        const std::uint32_t seen = changes.load (std::memory_order_acquire);
        if (seen == taken)
            return;
        taken = seen;
        designSections();
    }

    /** The rate hook (no block runs): every section at the new rate with the newest frequencies. */
    void setSampleRate (float newRate) noexcept
    {
        rate.store (newRate, std::memory_order_relaxed);
        for (auto& section : sections)
            section.sampleRate = newRate;
        taken = changes.load (std::memory_order_acquire);
        designSections();
    }

    /** The processing thread: clears the sections' memory. */
    void clearMemory() noexcept
    {
        for (auto& section : sections)
            section.x1 = section.x2 = section.y1 = section.y2 = 0.0;
    }

    /** The processing thread's section at an Index. */
    VicanekFilter<double>& operator[] (int index) noexcept { return sections[index]; }

    /** Any thread: the section at an Index as the newest frequencies design it, memory cleared. */
    VicanekFilter<double> getDesign (int index) const noexcept
    {
        VicanekFilter<double> design;
        design.kind = kindOf (index);
        design.sampleRate = rate.load (std::memory_order_relaxed);
        design.frequency = (index >= leftLowPass ? lowPassWanted : highPassWanted).load (std::memory_order_relaxed);
        design.updateCoefficients();
        return design;
    }

private:
    static std::int32_t kindOf (int index) noexcept
    {
        return index >= leftLowPass ? VicanekFilter<double>::lowPass : VicanekFilter<double>::highPass;
    }

    void designSections() noexcept
    {
        const float high = highPassWanted.load (std::memory_order_relaxed);
        const float low = lowPassWanted.load (std::memory_order_relaxed);
        for (int i = 0; i < 4; ++i)
        {
            sections[i].frequency = i >= leftLowPass ? low : high;
            sections[i].updateCoefficients();
        }
    }

    VicanekFilter<double> sections[4];
    std::atomic<float> highPassWanted;
    std::atomic<float> lowPassWanted;
    std::atomic<float> rate;
    std::atomic<std::uint32_t> changes{ 0 };
    std::uint32_t taken = 0; // the processing thread's own
};

} // namespace Vantor
