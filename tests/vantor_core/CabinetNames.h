#pragma once

#include "vantor_core/text/String.h"

#include <string>

namespace tessivar::test
{

/** "Cab 1", "Cab 2", ...: keys like those of the built-in cabinet table, for the map tests. */
inline Vantor::String cab (int number)
{
    return "Cab " + std::to_string (number);
}

} // namespace tessivar::test
