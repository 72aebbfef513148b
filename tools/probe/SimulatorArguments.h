#pragma once

// What the simulator subcommands (ampsim, cabsim) take besides their options: "--set index=value" parameter values by
// index, and "--meta key=json" metadata values.

#include "Options.h"

#include "vantor_core/json/JSONParser.h"
#include "vantor_core/variant/Variant.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace probe
{

struct SimulatorArguments
{
    std::vector<std::pair<int, float>> sets;
    std::vector<std::pair<std::string, Vantor::Variant>> metas;
    std::vector<std::string> rest;
};

/** Takes every "--set index=value" (any whole index, any value: NaN and infinities are passed on) and, when allowed,
    every "--meta key=json" out of the arguments, in order; the rest is returned for the options. */
inline SimulatorArguments takeSimulatorArguments (const std::vector<std::string>& arguments, bool metadata)
{
    SimulatorArguments taken;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& name = arguments[i];
        if (name != "--set" && !(metadata && name == "--meta"))
        {
            taken.rest.push_back (name);
            continue;
        }
        if (i + 1 >= arguments.size())
            throw ProbeError (name + (name == "--set" ? " needs index=value" : " needs key=json"));
        const std::string& text = arguments[++i];
        const size_t equals = text.find ('=');
        if (equals == std::string::npos || equals == 0)
            throw ProbeError (name + " needs " + (name == "--set" ? "index=value" : "key=json") + ", got '" + text +
                              "'");
        if (name == "--set")
        {
            const double index = parseNumber (text.substr (0, equals), "--set index");
            if (!(index == std::floor (index) && std::abs (index) < 1e6))
                throw ProbeError ("--set index must be an integer, got '" + text + "'");
            taken.sets.emplace_back (static_cast<int> (index),
                                     static_cast<float> (parseNumber (text.substr (equals + 1), "--set value")));
        }
        else
        {
            // Any JSON value: the parser takes arrays and objects, so the value is read as the one element of an array.
            Vantor::Variant array;
            const auto parsed =
                Vantor::JSONParser::parse (Vantor::String (("[" + text.substr (equals + 1) + "]").c_str()), array);
            if (!parsed.isOk() || !array.isArray() || array.arrayValue().getSize() != 1)
                throw ProbeError (
                    "--meta " + text.substr (0, equals) + ": bad JSON: " +
                    (parsed.isOk() ? std::string ("one value expected") : parsed.getMessage().toStdString()));
            taken.metas.emplace_back (text.substr (0, equals), array.arrayValue()[0]);
        }
    }
    return taken;
}

} // namespace probe
