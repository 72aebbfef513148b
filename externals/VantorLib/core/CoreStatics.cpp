// The static values of the library's core. Each is constant-initialised in storage that is never destroyed, so it
// holds its value from program load to exit: other units may read these values from their own static initialisers
// and destructors, whatever order the units are initialised in. The texts live in static buffers that hold a
// reference of their own, so sharing and releasing them never frees anything.
//
// They are defined in this order: Variant::null, File::separatorString, File::null, String::null, String::empty,
// Result::OK, Result::KO.

#include "VantorLib/core/File.h"
#include "VantorLib/core/PermanentObject.h"
#include "VantorLib/core/Result.h"
#include "VantorLib/core/String.h"
#include "VantorLib/core/Variant.h"

namespace VantorLib
{

namespace
{
char separatorBytes[] = "/";
char emptyBytes[] = "";
char okBytes[] = "OK";
char koBytes[] = "KO";

constinit PermanentObject<String::Buffer> separatorBuffer (separatorBytes, 1);
constinit PermanentObject<String::Buffer> emptyBuffer (emptyBytes, 1);
constinit PermanentObject<String::Buffer> okBuffer (okBytes, 1);
constinit PermanentObject<String::Buffer> koBuffer (koBytes, 1);

constinit PermanentObject<Variant> nullVariant;
constinit PermanentObject<String> separatorText (String::withPermanentBuffer (separatorBuffer.object, 1));
constinit PermanentObject<File> nullFile;
constinit PermanentObject<String> nullText;
constinit PermanentObject<String> emptyText (String::withPermanentBuffer (emptyBuffer.object, 0));
constinit PermanentObject<Result> okResult (true, 0, String::withPermanentBuffer (okBuffer.object, 2));
constinit PermanentObject<Result> koResult (false, 0, String::withPermanentBuffer (koBuffer.object, 2));
} // namespace

constinit const Variant& Variant::null = nullVariant.object;
constinit const String& File::separatorString = separatorText.object;
constinit const File& File::null = nullFile.object;
constinit const String& String::null = nullText.object;
constinit const String& String::empty = emptyText.object;
constinit const Result& Result::OK = okResult.object;
constinit const Result& Result::KO = koResult.object;

} // namespace VantorLib
