#pragma once

#include "vantor_core/text/String.h"

namespace Vantor
{

/** A named request handed to an application's custom event hook. The name is what the hook
    reads; nothing else is carried. */
class Event
{
public:
    explicit Event (const String& eventName) : name (eventName) {}

    const String& getName() const noexcept { return name; }

private:
    String name;
};

} // namespace Vantor
