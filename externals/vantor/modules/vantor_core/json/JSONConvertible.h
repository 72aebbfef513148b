#pragma once

#include "vantor_core/misc/Result.h"
#include "vantor_core/variant/Variant.h"

namespace Vantor
{
namespace JSON
{

/** An object with a JSON form: it writes its members into a given object Variant and reads them
    back from one. Reading reports a failed Result with a fixed reason instead of throwing. */
class Convertible
{
public:
    /** Sets this object's members on the given object Variant (which becomes an object when it is
        not one); members of other names that the Variant already holds stay. */
    virtual void toJSON (Variant& object) const = 0;

    /** Reads this object from a Variant tree; "OK" on success, otherwise the reason. */
    virtual Result fromJSON (const Variant& json) = 0;

    virtual ~Convertible() = default;
};

} // namespace JSON
} // namespace Vantor
