// Fuzzes the bank reader: every document the JSON reader accepts is read as a bank and as a bank
// list. A bank that reads must hold only values in 0..1, a default index that is -1, 0 or designates
// a program, and programs stamped with the bank's name and version; and its written text must read
// back to the same text.

#include "vantor_components/programs/ProgramBank.h"
#include "vantor_components/programs/ProgramBankAggregator.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using Vantor::ApplicationDescriptor;
using Vantor::JSONParser;
using Vantor::JSONSerializer;
using Vantor::Program;
using Vantor::ProgramBank;
using Vantor::ProgramBankAggregator;
using Vantor::String;
using Vantor::Variant;

namespace
{

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "program_bank_fuzzer: %s\n", what);
    std::abort();
}

const ApplicationDescriptor& descriptor()
{
    static const ApplicationDescriptor instance = []
    {
        ApplicationDescriptor made (false);
        made.setName ("Tessivar");
        made.setNumParameters (3);
        return made;
    }();
    return instance;
}

Program makePrototype()
{
    Program prototype ("Default", 3, descriptor().getInternalName());
    prototype.registerParameter (0, "Gain", 0.5f, Vantor::Range<float>{}, String(), false, 1);
    prototype.registerParameter (1, "Bass", 0.5f, Vantor::Range<float>{}, String(), false, 1);
    prototype.registerParameter (2, "Treble", 0.5f, Vantor::Range<float>{}, String(), false, 1);
    prototype.registerMetadata ("Amp", Variant ("Clean"));
    return prototype;
}

std::string text (const ProgramBank& bank)
{
    Variant object (Variant::Type::Object);
    bank.toJSON (object);
    return JSONSerializer::serialize (object).toStdString();
}

void checkBank (const ProgramBank& bank)
{
    const int index = bank.getDefaultProgramIndex();
    if (index != -1 && index != 0 && !bank.hasDefaultProgram())
        fail ("default program index designates nothing");
    for (int i = 0; i < bank.size(); ++i)
    {
        const Program& program = bank.getProgram (i);
        if (!program.getBankName().equals (bank.getName()) || program.getBankVersion() != bank.getVersion())
            fail ("program not stamped with the bank reference");
        for (int p = 0; p < program.getNumParameters(); ++p)
        {
            const float value = program.getParameterValue (p);
            if (!(value >= 0.0f && value <= 1.0f))
                fail ("parameter value outside 0..1");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    Variant json;
    if (!JSONParser::parse (String (bytes.c_str()), json).isOk())
        return 0;

    ProgramBank bank ("Default", makePrototype(), &descriptor());
    if (bank.fromJSON (json).isOk())
    {
        checkBank (bank);
        // A file whose programs were all dropped reads with index 0, and its text (no programs)
        // then reads with -1: compare from the second form.
        if (bank.size() == 0)
            bank.setDefaultProgramIndex (-1);
        const std::string written = text (bank);
        Variant again;
        if (!JSONParser::parse (String (written.c_str()), again).isOk())
            fail ("written bank does not parse");
        ProgramBank reread ("Default", makePrototype(), &descriptor());
        if (!reread.fromJSON (again).isOk())
            fail ("written bank does not read");
        // Bank metadata is written in hash-map order, which depends on the order of insertion:
        // compare it entry by entry, and the rest as text.
        if (reread.getMetadata().size() != bank.getMetadata().size())
            fail ("bank metadata changed on a round trip");
        for (const auto& entry : bank.getMetadata())
            if (JSONSerializer::serialize (reread.getMetadata().get (entry.getKey())).toStdString() !=
                JSONSerializer::serialize (entry.getValue()).toStdString())
                fail ("bank metadata value changed on a round trip");
        bank.getMetadata().clear();
        reread.getMetadata().clear();
        if (text (reread) != text (bank))
        {
            std::fprintf (stderr, "%s\n%s\n", text (bank).c_str(), text (reread).c_str());
            fail ("bank text changed on a round trip");
        }
    }

    ProgramBankAggregator list (&descriptor());
    if (list.fromJSON (json).isOk())
        for (int i = 0; i < list.size(); ++i)
            for (int j = i + 1; j < list.size(); ++j)
                if (list.getProgramBank (i) == list.getProgramBank (j))
                    fail ("two banks of the same name");
    return 0;
}
