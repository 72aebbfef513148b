// The static values of the library's core, defined in one unit so that they are initialised at program start in
// this order (and destroyed at exit in the reverse order).

#include "VantorLib/core/File.h"
#include "VantorLib/core/Result.h"
#include "VantorLib/core/String.h"
#include "VantorLib/core/Variant.h"

namespace VantorLib
{

const Variant Variant::null;
const String File::separatorString ("/");
const File File::null;
const String String::null;
const String String::empty ("");
const Result Result::OK (true, 0, "OK");
const Result Result::KO (false, 0, "KO");

} // namespace VantorLib
