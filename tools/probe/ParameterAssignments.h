#pragma once

// "--param Name=value" assignments by parameter name, for the subcommands that run a programmable component.

#include "Options.h"

#include "vantor_components/programs/ProgrammableComponent.h"

#include <string>
#include <utility>
#include <vector>

namespace probe
{

/** Takes every "--param Name=value" out of the arguments (the rest is returned in `rest`); the values must lie in
    0 .. 1 (normalised). */
inline std::vector<std::pair<std::string, float>> takeParameterAssignments (const std::vector<std::string>& arguments,
                                                                            std::vector<std::string>& rest)
{
    std::vector<std::pair<std::string, float>> assignments;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] != "--param")
        {
            rest.push_back (arguments[i]);
            continue;
        }
        if (i + 1 >= arguments.size())
            throw ProbeError ("--param needs Name=value");
        const std::string& assignment = arguments[++i];
        const size_t equals = assignment.find ('=');
        if (equals == std::string::npos || equals == 0)
            throw ProbeError ("--param needs Name=value, got '" + assignment + "'");
        const std::string name = assignment.substr (0, equals);
        const double value = parseNumber (assignment.substr (equals + 1), "--param " + name);
        if (!(value >= 0.0 && value <= 1.0))
            throw ProbeError ("--param " + name + " must lie in 0 .. 1 (normalised), got " +
                              assignment.substr (equals + 1));
        assignments.emplace_back (name, static_cast<float> (value));
    }
    return assignments;
}

/** The index of a parameter by name; throws ProbeError naming the parameters the component has. */
inline int parameterIndex (const Vantor::ProgrammableComponent& component, const std::string& name)
{
    std::string known;
    for (int i = 0; i < component.getNumParameters(); ++i)
    {
        const std::string parameter = component.getParameterName (i).toStdString();
        if (parameter == name)
            return i;
        known += (known.empty() ? "" : ", ") + parameter;
    }
    throw ProbeError ("no parameter named '" + name + "' (" + known + ")");
}

/** Sets the assignments in order (by name, normalised values). */
inline void applyParameters (Vantor::ProgrammableComponent& component,
                             const std::vector<std::pair<std::string, float>>& assignments)
{
    for (const auto& [name, value] : assignments)
        component.setParameterValue (parameterIndex (component, name), value);
}

} // namespace probe
