// The path entries of the user impulse-response convolver: their keys, their check and the loading
// of a file into a kernel.

#include "vantor_audio/files/AudioFile.h"
#include "vantor_core/files/File.h"
#include "vantor_dsp/cabinet/Daziv.h"
#include "vantor_dsp/ir/R8BrainResampler.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace Vantor
{

namespace
{
bool isServedRate (unsigned rate) noexcept
{
    return rate >= Daziv::minimumFileRate && rate <= Daziv::maximumFileRate;
}

// A value of another type, such as a number, is not an empty path; checkImpulseResponse rejects it
// in its later type check.
bool isEmptyPath (const Variant& value)
{
    return value.isNull() || (value.isString() && value.stringValue().isNullOrEmpty());
}

// Magnitudes summing to 4, the earlier of the two extremes positive. False when the samples sum
// to 0 or the result is not finite.
bool normalise (std::vector<float>& kernel)
{
    std::size_t largest = 0;
    std::size_t smallest = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < kernel.size(); ++i)
    {
        if (kernel[i] > kernel[largest])
            largest = i;
        if (kernel[i] < kernel[smallest])
            smallest = i;
        sum += std::fabs (static_cast<double> (kernel[i]));
    }
    // Written as a negated comparison so that a NaN sum fails too.
    if (!(sum > 0.0) || !std::isfinite (sum))
        return false;

    const auto inverseSum = static_cast<float> (1.0 / sum);
    // The samples 0.5, -1 have their maximum first and sum to 1.5 in magnitude, giving about 1.33,
    // -2.67. For -1, 0.5 the minimum comes first, so the sign flips and the result is about 2.67,
    // -1.33.
    const float sign = smallest < largest ? -4.0f : 4.0f;
    for (float& sample : kernel)
    {
        // A tiny sum can make the float inverse infinite, which the check below catches. The
        // kernel is then partly scaled, so the caller must discard it.
        sample = sample * inverseSum * sign;
        if (!std::isfinite (sample))
            return false;
    }
    return true;
}
} // namespace

const char* const Daziv::Metadata::IRPath = "IRPath";

String Daziv::Metadata::getKey (int slot)
{
    return String (IRPath) + String::valueOf (slot, "%i");
}

int Daziv::Metadata::getSlotId (const String& key)
{
    if (key.isNull() || !key.startsWith (String (IRPath)))
        return -1;

    const std::string rest = key.substring (static_cast<long long> (std::strlen (IRPath))).toStdString();

    std::istringstream asNumber (rest);
    asNumber.imbue (std::locale::classic());
    double number = 0.0;
    asNumber >> number;
    // The number must use up the whole rest of the key: "IRPath3" goes on, while "IRPath3x" and a
    // bare "IRPath" give -1.
    if (asNumber.fail() || !asNumber.eof())
        return -1;

    // Reads the text again as an integer, which stops at a decimal point: "IRPath2.5" gives slot
    // 2.
    std::istringstream asInteger (rest);
    asInteger.imbue (std::locale::classic());
    int slot = -1;
    asInteger >> slot;
    return slot;
}

Result Daziv::checkImpulseResponse (const String& key, const Variant& value)
{
    if (key.isNull() || !key.startsWith (String (Metadata::IRPath)))
        return Result::failure (String ("Unknown Metadata key: ") + key);

    // Comes before the type check, so that a null value, which is not a string, still succeeds.
    if (isEmptyPath (value))
        return Result::success();

    if (!value.isString())
        return Result::failure (String ("The value of ") + key + " is not a file path");

    const File file (value.stringValue());
    const String& fullPath = file.getFullPath();
    if (!file.exists())
        return Result::failure (String ("File: ") + fullPath + " does not exist");

    AudioFile audio;
    if (audio.Load (fullPath.getCharPointer(), 0, maximumFrames, true) != AudioFile::success ||
        !isServedRate (audio.GetRate()))
        return Result::failure (String ("File: ") + fullPath + " is not a valid audio format");

    if (audio.GetChannels() > 0 && audio.GetSize() > 0)
        return Result::success();

    return Result::failure (String ("File: ") + fullPath + " is empty");
}

// Gives an empty vector on each failure, without a reason; checkImpulseResponse is the one that
// words the errors. The result is at the processor's rate and normalised.
std::vector<float> Daziv::loadKernel (const String& path, float processorRate)
{
    const File file (path);
    AudioFile audio;
    if (audio.Load (file.getFullPath().getCharPointer(), 0, maximumFrames, false) != AudioFile::success)
        return {};

    const unsigned frames = audio.GetSize();
    const unsigned fileRate = audio.GetRate();
    if (audio.GetChannels() == 0 || frames == 0 || !isServedRate (fileRate))
        return {};

    std::vector<float> source;
    if (const float* first = audio.GetSafePt (0, true))
    {
        // Copies the samples before the closing GetSafePt call, so the pointer is not used after
        // it.
        source.assign (first, first + frames);
        audio.GetSafePt (0, false);
    }
    if (source.empty())
        return {};
    // One NaN or infinite sample would spread to its neighbours in the resampler, so the file is
    // refused first.
    for (float sample : source)
        if (!std::isfinite (sample))
            return {};

    std::vector<float> kernel;
    // The processor rate is truncated to whole Hz for the comparison: 44100.5 matches a 44100 Hz
    // file, which is then used without resampling.
    if (fileRate == static_cast<unsigned> (static_cast<int> (processorRate)))
    {
        kernel = std::move (source);
    }
    else
    {
        const float ratio = processorRate / static_cast<float> (fileRate);
        const float length = ratio * static_cast<float> (frames);
        // The negated test also refuses a NaN length, and the upper bound limits the allocation
        // below.
        if (!(length >= 0.0f) || length >= static_cast<float> (maximumFrames) * 1000.0f)
            return {};
        // Rounds down and adds one: 1000 frames from 44100 to 48000 Hz give a length of about
        // 1088.4, hence 1089 samples.
        kernel.resize (static_cast<std::size_t> (static_cast<int> (length) + 1));
        if (!R8BrainResampler::resample (source.data(), static_cast<int> (frames), kernel.data(),
                                         static_cast<int> (kernel.size()), static_cast<float> (fileRate),
                                         processorRate))
            return {};
        // Doubling the rate gives about twice as many samples, so each is halved to keep the
        // kernel's sum; normalise then sets the final scale.
        const float inverseRatio = 1.0f / ratio;
        for (float& sample : kernel)
            sample *= inverseRatio;
    }

    if (!normalise (kernel))
        return {};
    return kernel;
}

} // namespace Vantor
