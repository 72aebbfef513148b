#include "vantor_dsp/fft/FFTPlans.h"

#include <array>
#include <atomic>
#include <bit>
#include <fftw3.h>

namespace Vantor
{

struct FFTPlans::Entry
{
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
};

namespace
{
constexpr int numSizes = std::countr_zero (FFTPlans::maximumSize); // 2^1 ... 2^16

std::atomic<bool> fftObjectSeen{ false };
std::atomic<bool> fftPlansMadeAhead{ false };

struct PlanTable
{
    std::array<FFTPlans::Entry, numSizes + 1> entries{}; // indexed by log2 of the length

    PlanTable()
    {
        // Plans are made on scratch arrays of the largest length; fftw_malloc gives every array the
        // same alignment, so the new-array execute functions may run them on any object's buffers.
        double* real = fftw_alloc_real (FFTPlans::maximumSize);
        fftw_complex* spectrum = fftw_alloc_complex (FFTPlans::maximumSize / 2 + 1);
        if (real == nullptr || spectrum == nullptr)
        {
            fftw_free (real);
            fftw_free (spectrum);
            return;
        }

        for (int bits = 1; bits <= numSizes; ++bits)
        {
            const int n = 1 << bits;
            entries[bits].forward = fftw_plan_dft_r2c_1d (n, real, spectrum, FFTW_ESTIMATE);
            entries[bits].inverse = fftw_plan_dft_c2r_1d (n, spectrum, real, FFTW_ESTIMATE);
        }

        fftw_free (real);
        fftw_free (spectrum);
        fftPlansMadeAhead.store (!fftObjectSeen.load());
    }
};

// Built once, on first use, under the language's thread-safe static initialisation. The plans
// live until the process ends: FFT objects with static lifetime may still use them at exit.
const PlanTable& planTable()
{
    static const PlanTable table;
    return table;
}
} // namespace

void FFTPlans::prepare()
{
    (void)planTable();
}

void FFTPlans::prepareForObject()
{
    fftObjectSeen.store (true);
    prepare();
}

bool FFTPlans::wasPreparedBeforeFirstObject() noexcept
{
    return fftPlansMadeAhead.load();
}

bool FFTPlans::isSupportedSize (unsigned long size) noexcept
{
    return size >= minimumSize && size <= maximumSize && std::has_single_bit (size);
}

const FFTPlans::Entry* FFTPlans::find (unsigned long size)
{
    if (!isSupportedSize (size))
        return nullptr;

    const Entry& entry = planTable().entries[static_cast<std::size_t> (std::countr_zero (size))];
    return entry.forward != nullptr && entry.inverse != nullptr ? &entry : nullptr;
}

void FFTPlans::executeForward (const Entry& entry, double* real, double* spectrum) noexcept
{
    fftw_execute_dft_r2c (entry.forward, real, reinterpret_cast<fftw_complex*> (spectrum));
}

void FFTPlans::executeInverse (const Entry& entry, double* spectrum, double* real) noexcept
{
    fftw_execute_dft_c2r (entry.inverse, reinterpret_cast<fftw_complex*> (spectrum), real);
}

double* FFTPlans::allocate (std::size_t count) noexcept
{
    return fftw_alloc_real (count);
}

void FFTPlans::release (double* buffer) noexcept
{
    fftw_free (buffer);
}

} // namespace Vantor
