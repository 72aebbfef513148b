/*
 * Links integer indices in pairs, and separately string keys in pairs, so that either end can be
 * looked up from the other. A link is stored twice, in a forward map and a mirrored reverse map,
 * and adding or removing touches both. Lookups come in an asserting form and in a form with a
 * fallback value.
 */
#include "vantor_components/binding/ParameterBinder.h"

#include <cassert>

namespace Vantor
{

void ParameterBinder::addBinding (int a, int b)
{
    forward.put (a, b);
    reverse.put (b, a);
}

void ParameterBinder::removeBinding (int a, int b)
{
    // Both arguments must come from the same pair: for 3 and 7, forward loses key 3 and reverse
    // loses key 7.
    forward.removeEntry (a);
    reverse.removeEntry (b);
}

int ParameterBinder::getForwardBinding (int a)
{
    // Checked only in builds without NDEBUG, so ask hasForwardBinding first or pass a default when
    // a may be unbound.
    assert (forward.containsKey (a));
    return forward.get (a);
}

int ParameterBinder::getReverseBinding (int b)
{
    assert (reverse.containsKey (b));
    return reverse.get (b);
}

bool ParameterBinder::hasForwardBinding (int a)
{
    return forward.containsKey (a);
}

bool ParameterBinder::hasReverseBinding (int b)
{
    return reverse.containsKey (b);
}

int ParameterBinder::getForwardBinding (int a, int defaultValue)
{
    return hasForwardBinding (a) ? forward.get (a) : defaultValue;
}

int ParameterBinder::getReverseBinding (int b, int defaultValue)
{
    return hasReverseBinding (b) ? reverse.get (b) : defaultValue;
}

int ParameterBinder::size()
{
    return forward.size();
}

void ParameterBinder::addMetadataBinding (const String& a, const String& b)
{
    metadataForward.put (a, b);
    metadataReverse.put (b, a);
}

void ParameterBinder::removeMetadataBinding (const String& a, const String& b)
{
    metadataForward.removeEntry (a);
    metadataReverse.removeEntry (b);
}

const String& ParameterBinder::getMetadataForwardBinding (const String& a)
{
    assert (metadataForward.containsKey (a));
    return metadataForward.get (a);
}

const String& ParameterBinder::getMetadataReverseBinding (const String& b)
{
    assert (metadataReverse.containsKey (b));
    return metadataReverse.get (b);
}

// The result can be a reference to defaultValue itself, so when a temporary is passed, copy the
// result before the calling expression ends.
const String& ParameterBinder::getMetadataForwardBinding (const String& a, const String& defaultValue)
{
    return hasMetadataForwardBinding (a) ? metadataForward.get (a) : defaultValue;
}

const String& ParameterBinder::getMetadataReverseBinding (const String& b, const String& defaultValue)
{
    return hasMetadataReverseBinding (b) ? metadataReverse.get (b) : defaultValue;
}

bool ParameterBinder::hasMetadataForwardBinding (const String& a)
{
    return metadataForward.containsKey (a);
}

bool ParameterBinder::hasMetadataReverseBinding (const String& b)
{
    return metadataReverse.containsKey (b);
}

int ParameterBinder::sizeOfMetadata()
{
    return metadataForward.size();
}

} // namespace Vantor
