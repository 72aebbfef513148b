/*
 * Passes parameter values between the thread that owns a component and other threads through one
 * atomic slot per parameter. A foreign write leaves a marked value that the owner later moves into
 * its component, while a refresh goes the other way and overwrites the slots.
 */
#include "vantor_components/parameters/ParameterValueMirror.h"

namespace Vantor
{

bool ParameterValueMirror::allocate (int count)
{
    if (slots != nullptr || count <= 0)
        return false;
    slots = std::make_unique<Slot[]> (static_cast<std::size_t> (count));
    numValues = count;
    return true;
}

float ParameterValueMirror::get (int index) const noexcept
{
    if (index < 0 || index >= numValues)
        return 0.0f;
    return slots[static_cast<std::size_t> (index)].value.load();
}

void ParameterValueMirror::set (int index, float value) noexcept
{
    if (index < 0 || index >= numValues)
        return;
    slots[static_cast<std::size_t> (index)].value.store (value);
}

void ParameterValueMirror::write (int index, float value) noexcept
{
    if (index < 0 || index >= numValues)
        return;
    Slot& slot = slots[static_cast<std::size_t> (index)];
    // The value goes in before its marks, and takeWrites clears the marks before reading the
    // value, so a write racing with a flush is either picked up or left marked for the next one.
    slot.value.store (value);
    slot.written.store (true);
    anyWritten.store (true);
}

int ParameterValueMirror::flushInto (ParametricComponent* component)
{
    int copied = 0;
    takeWrites (
        [&] (int index, float value)
        {
            if (component != nullptr && index < component->getNumParameters())
            {
                // Indexes beyond the component's parameters lose their mark as well but are not
                // counted.
                component->setParameterValue (index, value);
                ++copied;
            }
        });
    return copied;
}

void ParameterValueMirror::refreshFrom (const ParametricComponent* component, const ParametricComponent* fallback)
{
    // Lowered before the loop, so a write to an already refreshed slot raises it again.
    anyWritten.store (false);
    for (int i = 0; i < numValues; ++i)
    {
        Slot& slot = slots[static_cast<std::size_t> (i)];
        slot.written.store (false);
        if (component != nullptr && i < component->getNumParameters())
            slot.value.store (component->getParameterValue (i));
        else if (fallback != nullptr && i < fallback->getNumParameters())
            slot.value.store (fallback->getParameter (i).getDefaultValue());
    }
}

} // namespace Vantor
