/*
 * Declares the table of 287 parameters, in which an entry's position is its parameter index, and
 * the function that registers that table on a component prototype.
 */
#pragma once

#include "vantor_components/parameters/ParametricComponent.h"

#include <array>

struct TessivarParameter
{
    enum Value : int
    {
        inputLevel = 0,
        ampAModel = 28,
        ampBModel = 30,
        count = 287
    };
};

struct ParameterRegistryEntry
{
    const char* identifier;
    const char* displayName;
    float defaultValue;
    int versionHint;
};

const std::array<ParameterRegistryEntry, 287>& parameterRegistry();

void registerParameterRegistry (Vantor::ParametricComponent& prototype);
