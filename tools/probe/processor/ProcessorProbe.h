#pragma once

#include "vantor_core/text/String.h"
#include "vantor_core/variant/Variant.h"

#include <string>

class TessivarAudioProcessor;

namespace probe
{

/** A number as JSON with %.9g, so that every float reads back exactly ("NaN" and the infinities as Python's json
    reads them). */
std::string floatJson (double value);

/** A metadata value as JSON: a real always with a fraction or exponent (120.0), so that it reads back as a real;
    objects and arrays as the framework writes them. */
std::string variantJson (const Vantor::Variant& value);

/** A text as a JSON string. */
std::string textJson (const Vantor::String& text);

/** What the processor frame shows of a processor after a render: rates, gains, mixer, meters, amp chains, cabinets,
    processing modes, play-head tempo and tuner. */
std::string renderDump (TessivarAudioProcessor& processor);

} // namespace probe
