/*
 * Learns, looks up, edits and stores MIDI bindings, held in four tables: controller and program
 * changes, each for preset and for global bindings. Published tables are not edited in place: a
 * change copies the current ones, alters the copy and publishes it whole. A learn is armed by
 * startLearningLoop, claimed by saveCurrentLearning when a message arrives, and entered into the
 * tables by commitLearning, directly or by way of a queue. Global bindings that are learnt,
 * removed or given new limits are also written to the global file, while preset bindings travel as
 * JSON in a program's metadata.
 */
#include "vantor_components/midi/MidiLearnHandler.h"

#include "vantor_components/programs/Program.h"
#include "vantor_core/files/AtomicFileWriter.h"
#include "vantor_core/json/JSONParser.h"
#include "vantor_core/json/JSONSerializer.h"
#include "vantor_core/streams/FileInputStream.h"
#include "vantor_core/text/CharactersConversion.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

namespace Vantor
{

namespace
{
// Built before main and never resized: handing it out costs the audio thread nothing.
const MidiLearnHandler::BindingSet emptyBindingSet (0);

// Shared by the read, parse and content failures of importGlobalBindingsFromFile.
const char* const invalidBindingsDataMessage = "The selected file doesn't contain valid MIDI bindings data";

// Has to be asked before tableOf, which takes every type other than programChange for a controller
// change and would file an unlearnt message under CC.
bool isLearntMessageType (MidiMessageType type) noexcept
{
    return type == MidiMessageType::controllerChange || type == MidiMessageType::programChange;
}

bool hasBindings (const MidiLearnHandler::BindingTable& table, std::uint8_t number) noexcept
{
    const MidiLearnHandler::BindingSet* const set = table.find (number);
    // Removing the last binding leaves an empty set under its number, so finding the number is not
    // enough.
    return set != nullptr && set->getSize() > 0;
}

bool hasBindings (const MidiLearnHandler::BindingTable& preset, const MidiLearnHandler::BindingTable& global,
                  std::uint8_t number) noexcept
{
    return hasBindings (preset, number) || hasBindings (global, number);
}

const MidiLearnHandler::BindingSet& bindingsOf (const MidiLearnHandler::BindingTable& preset,
                                                const MidiLearnHandler::BindingTable& global,
                                                std::uint8_t number) noexcept
{
    // A non-empty preset set hides the global set of the same number entirely; the two are not
    // merged. With one preset and two global bindings on CC 7, only the preset one is returned. An
    // emptied preset set lets the global ones through again.
    if (const MidiLearnHandler::BindingSet* const set = preset.find (number); set != nullptr && set->getSize() > 0)
        return *set;
    if (const MidiLearnHandler::BindingSet* const set = global.find (number))
        return *set;
    return emptyBindingSet;
}

MidiLearnHandler::BindingTable& tableOf (MidiLearnHandler::Tables& tables, bool preset, MidiMessageType type)
{
    if (preset)
        return type == MidiMessageType::programChange ? tables.presetPC : tables.presetCC;
    return type == MidiMessageType::programChange ? tables.globalPC : tables.globalCC;
}

const MidiLearnHandler::BindingTable& tableOf (const MidiLearnHandler::Tables& tables, bool preset,
                                               MidiMessageType type)
{
    // The cast is harmless because the other overload only selects a member, and the result
    // becomes const again on return.
    return tableOf (const_cast<MidiLearnHandler::Tables&> (tables), preset, type);
}

/** Removes from every set of the table the bindings the predicate picks; true when one went. */
template <typename Predicate>
bool removeWhere (MidiLearnHandler::BindingTable& table, Predicate picks)
{
    bool removed = false;
    for (auto& entry : table)
    {
        MidiLearnHandler::BindingSet& set = entry.getValue();
        // Walks down so that a removal does not disturb the indexes still to be visited. Sets that
        // become empty stay in the table.
        for (int i = set.getSize(); --i >= 0;)
        {
            if (picks (set[i]))
            {
                set.remove (i);
                removed = true;
            }
        }
    }
    return removed;
}

/** The first binding of the target in the preset or the global tables, CC table first; null
    when there is none. */
MidiBinding* findFirstBinding (MidiLearnHandler::Tables& tables, bool preset, int target)
{
    // The pointer returned leads into the given tables, so it is good only while they exist and
    // the set is unchanged.
    for (const MidiMessageType type : { MidiMessageType::controllerChange, MidiMessageType::programChange })
    {
        for (auto& entry : tableOf (tables, preset, type))
        {
            MidiLearnHandler::BindingSet& set = entry.getValue();
            for (int i = 0; i < set.getSize(); ++i)
                if (set[i].target == target)
                    return &set[i];
        }
    }
    return nullptr;
}

/** Removes the special bindings from the set of the number. */
void removeSpecialBindings (MidiLearnHandler::BindingTable& table, std::uint8_t number)
{
    if (MidiLearnHandler::BindingSet* const set = table.find (number))
        for (int i = set->getSize(); --i >= 0;)
            if ((*set)[i].isSpecial())
                set->remove (i);
}

/** Adds the binding to the set of its number, creating the set when the number has none. A set
    that already holds the target keeps its binding. */
void addToTable (MidiLearnHandler::BindingTable& table, const MidiBinding& binding)
{
    // The number must already fit a byte: learnt numbers are bytes and imported ones are checked
    // to be 0 to 127. The -1 of a blank binding would turn into 255.
    const auto number = static_cast<std::uint8_t> (binding.number);
    if (MidiLearnHandler::BindingSet* const set = table.find (number))
    {
        set->add (binding);
        return;
    }
    MidiLearnHandler::BindingSet set;
    set.add (binding);
    table.put (number, set);
}

/** The number a member name gives, or -1 when the name is not a number whose integer part
    (the fraction cut off) is 0 to 127. */
int readMessageNumber (const String& name)
{
    if (name.isNullOrEmpty() || !Characters::Conversion::isNumber (name.getCharPointer()))
        return -1;
    const double value = name.toDouble();
    // The open bounds match the truncation below: "127.9" gives 127 and "-0.5" gives 0, while
    // "128" is refused. Written as a negated test so that a NaN is refused too.
    if (!(value > -1.0 && value < 128.0))
        return -1;
    return static_cast<int> (value);
}
} // namespace

//==============================================================================
MidiLearnHandler::Reader::Reader (const MidiLearnHandler& handler) noexcept : reader (handler.tables) {}

bool MidiLearnHandler::Reader::hasCCBinding (std::uint8_t number) const noexcept
{
    return hasBindings (reader->presetCC, reader->globalCC, number);
}

bool MidiLearnHandler::Reader::hasPCBinding (std::uint8_t number) const noexcept
{
    return hasBindings (reader->presetPC, reader->globalPC, number);
}

const MidiLearnHandler::BindingSet& MidiLearnHandler::Reader::getCCBindings (std::uint8_t number) const noexcept
{
    return bindingsOf (reader->presetCC, reader->globalCC, number);
}

const MidiLearnHandler::BindingSet& MidiLearnHandler::Reader::getPCBindings (std::uint8_t number) const noexcept
{
    return bindingsOf (reader->presetPC, reader->globalPC, number);
}

//==============================================================================
MidiLearnHandler::MidiLearnHandler (const Program& prototypeToUse, const File& globalBindingsFileToUse,
                                    const String& presetBindingsKeyToUse)
    : prototype (new Program (prototypeToUse)), globalBindingsFile (globalBindingsFileToUse),
      presetBindingsKey (presetBindingsKeyToUse), tables (std::make_unique<const Tables>())
{
    // Runs once the members are set up: the import resolves names through the prototype and copies
    // the current tables. The result is dropped, so a missing or unreadable file simply leaves the
    // handler without global bindings.
    importGlobalBindingsFromFile (globalBindingsFile);
}

MidiLearnHandler::~MidiLearnHandler() = default;

// Takes ownership of the tables. A caller that still needs a binding found in them has to copy it
// out beforehand.
void MidiLearnHandler::publish (std::unique_ptr<Tables> newTables)
{
    tables.publish (std::move (newTables));
}

//==============================================================================
void MidiLearnHandler::startLearningLoop (const MidiBinding& binding, std::optional<MidiMessageReference> replaced)
{
    // The binding and the replaced message are written before learnState is stored with release
    // order, so a thread that reads the new state with acquire order also sees them.
    learningBinding = binding;
    if (binding.target == MidiBinding::tapTempo)
        learningBinding.tap = true;
    replacedMessage = replaced;

    // Generations are drawn from one counter for the whole process, so that a commit taken for a
    // learn of a handler that has since been replaced never matches a learn of its successor.
    static std::atomic<std::uint64_t> lastGeneration{ 0 };
    // Starts at 1, which leaves 0 to mean that no learn has begun; commitLearning refuses it.
    // Relaxed order is enough because only uniqueness counts here.
    const std::uint64_t generation = lastGeneration.fetch_add (1, std::memory_order_relaxed) + 1;
    // Bit 0 says that a learn is armed and the bits above it hold the generation: generation 5 is
    // stored as 11 while armed and as 10 once stopped.
    learnState.store ((generation << 1) | 1u, std::memory_order_release);
    tables.collectRetired();
}

void MidiLearnHandler::stopLearningLoop() noexcept
{
    // Clears only the armed bit. The generation stays, so a message already claimed can still be
    // committed after the stop.
    learnState.fetch_and (~std::uint64_t (1), std::memory_order_acq_rel);
}

bool MidiLearnHandler::isLearning() const noexcept
{
    return (learnState.load (std::memory_order_acquire) & 1u) != 0;
}

bool MidiLearnHandler::saveCurrentLearning (const MidiLearnMessage& message, bool stop)
{
    // Refused before the state is touched, so other kinds of message pass by and the learn stays
    // armed.
    if (!isLearntMessageType (message.type))
        return false;

    std::uint64_t state = learnState.load (std::memory_order_acquire);
    for (;;)
    {
        if ((state & 1u) == 0)
            return false;
        // With stop set, the exchange clears the armed bit, so of several threads only one can
        // claim the learn. A failed exchange, which the weak form may also report without cause,
        // reloads state and the armed bit is tested again. Without stop nothing is cleared and the
        // next message is claimed as well.
        if (!stop || learnState.compare_exchange_weak (state, state & ~std::uint64_t (1), std::memory_order_acq_rel,
                                                       std::memory_order_acquire))
            break;
    }

    // Taken from the very state that was claimed, not read afresh, so it names the right learn
    // even if another one starts meanwhile.
    const std::uint64_t generation = state >> 1;
    const MidiMessageReference taken{ message.type, message.number };
    // Without a queue the tables are changed right here on the calling thread; with one, only the
    // message and the generation are handed over.
    if (commitQueue == nullptr)
        commitLearning (taken, generation);
    else
        commitQueue->postLearnCommit (taken, generation);
    // True means that the message was claimed; with a queue the binding may not be in the tables
    // yet.
    return true;
}

// Enters the claimed message in a fixed order: copy the tables, clear what conflicts, add,
// publish, save, announce. Clearing has to precede adding because addToTable keeps a binding that
// already holds the target, and the newly learnt limits would be lost.
void MidiLearnHandler::commitLearning (const MidiMessageReference& message, std::uint64_t generation)
{
    // A learn started after this message was taken has replaced the binding being learnt.
    if (generation == 0 || (learnState.load (std::memory_order_acquire) >> 1) != generation ||
        !isLearntMessageType (message.type))
        return;

    const MidiMessageType type = message.type;
    const std::uint8_t number = message.number;

    // Works on a copy, so learningBinding stays as it was for a further message of a learn that
    // was not stopped.
    MidiBinding learnt (learningBinding);
    learnt.messageType = type;
    learnt.number = number;
    const std::optional<MidiMessageReference>& replaced = replacedMessage;
    const bool preset = !learnt.isGlobal();
    const bool special = learnt.isSpecial();

    auto next = std::make_unique<Tables> (currentTables());

    // A special function owns its message: every global binding on it goes.
    if (special)
        tableOf (*next, false, type).removeEntry (number);

    // A global parameter binding takes the message from the special functions.
    if (!preset && !special)
        removeSpecialBindings (tableOf (*next, false, type), number);

    // Both tables are visited because the old message may be of the other type: "Tap Tempo" on CC
    // 20, learnt again on PC 3, loses CC 20.
    for (const MidiMessageType tableType : { MidiMessageType::controllerChange, MidiMessageType::programChange })
    {
        BindingTable& table = tableOf (*next, preset, tableType);
        if (special && learnt.target != MidiBinding::presetUserSelected)
        {
            // A special function keeps at most one message per table.
            removeWhere (table, [&] (const MidiBinding& b) { return b.target == learnt.target; });
        }
        else if (replaced.has_value())
        {
            // The replaced message belongs to the target being learnt.
            if (tableType == replaced->type)
                removeWhere (table, [&] (const MidiBinding& b)
                             { return b.target == learnt.target && b.number == replaced->number; });
        }
        else if (learnt.target == MidiBinding::presetUserSelected)
        {
            // One message per chosen preset.
            removeWhere (table, [&] (const MidiBinding& b)
                         { return b.target == MidiBinding::presetUserSelected && b.data == learnt.data; });
        }
    }

    addToTable (tableOf (*next, preset, type), learnt);
    publish (std::move (next));

    // The file text is built from the published tables, so saving has to follow publish.
    if (!preset)
        persistGlobalBindings();

    // Comes last so that a listener asking this handler already finds the new binding.
    announceBindingChange (learnt, MidiBindingChangeType::added);
}

//==============================================================================
bool MidiLearnHandler::hasCCBinding (std::uint8_t number) const noexcept
{
    // The tables are fetched once, so the preset and global answers belong to the same state.
    const Tables& current = currentTables();
    return hasBindings (current.presetCC, current.globalCC, number);
}

bool MidiLearnHandler::hasPCBinding (std::uint8_t number) const noexcept
{
    const Tables& current = currentTables();
    return hasBindings (current.presetPC, current.globalPC, number);
}

const MidiLearnHandler::BindingSet& MidiLearnHandler::getCCBindings (std::uint8_t number) const noexcept
{
    const Tables& current = currentTables();
    // The set returned belongs to the tables current at this moment; do not hold on to it across a
    // later change, which replaces them.
    return bindingsOf (current.presetCC, current.globalCC, number);
}

const MidiLearnHandler::BindingSet& MidiLearnHandler::getPCBindings (std::uint8_t number) const noexcept
{
    const Tables& current = currentTables();
    return bindingsOf (current.presetPC, current.globalPC, number);
}

std::optional<MidiBinding> MidiLearnHandler::getBinding (int type, int messageType, int target, int number) const
{
    // The range is checked before the cast to a byte, where 263 would otherwise pass for 7. Type 0
    // selects the preset tables and 1 the global ones. The binding is returned as a copy,
    // independent of later table changes.
    if ((type != 0 && type != 1) || (messageType != 0 && messageType != 1) || number < 0 || number > 255)
        return std::nullopt;
    const BindingTable& table = tableOf (currentTables(), type == 0, static_cast<MidiMessageType> (messageType));
    if (const BindingSet* const set = table.find (static_cast<std::uint8_t> (number)))
        for (const MidiBinding& binding : *set)
            if (binding.target == target)
                return binding;
    return std::nullopt;
}

//==============================================================================
std::optional<MidiBinding> MidiLearnHandler::removeBinding (int target, const MidiMessageReference& reference,
                                                            bool preset)
{
    if (!isLearntMessageType (reference.type))
        return std::nullopt;

    // Searches the current tables first, so a miss costs neither a copy nor a publish.
    const BindingSet* const current = tableOf (currentTables(), preset, reference.type).find (reference.number);
    if (current == nullptr)
        return std::nullopt;
    // Bindings compare by target alone; the other arguments of this probe only fill the
    // constructor.
    const int index = current->indexOf (
        MidiBinding (MidiBinding::Type::preset, target, reference.type, -1, 0.0f, 1.0f, Variant(), false));
    if (index < 0)
        return std::nullopt;

    // Copied now, because the set it sits in belongs to the tables about to be replaced.
    const MidiBinding removed ((*current)[index]);
    auto next = std::make_unique<Tables> (currentTables());
    // The lookup cannot fail and the index still fits, since next is an unaltered copy of the
    // tables just searched.
    tableOf (*next, preset, reference.type).find (reference.number)->remove (index);
    publish (std::move (next));

    if (!preset)
        persistGlobalBindings();
    return removed;
}

MidiBinding MidiLearnHandler::removeAndAnnounce (int target, const MidiMessageReference& reference, bool preset)
{
    // removeBinding rewrites the global file after a global removal.
    const std::optional<MidiBinding> removed = removeBinding (target, reference, preset);
    // A miss is answered with the blank binding, recognisable by its target of -1, and listeners
    // are told nothing.
    if (!removed.has_value())
        return MidiBinding();
    announceBindingChange (*removed, MidiBindingChangeType::removed);
    return *removed;
}

MidiBinding MidiLearnHandler::removePresetBinding (int target, const MidiMessageReference& reference)
{
    return removeAndAnnounce (target, reference, true);
}

MidiBinding MidiLearnHandler::removeGlobalBinding (int target, const MidiMessageReference& reference)
{
    return removeAndAnnounce (target, reference, false);
}

void MidiLearnHandler::setPresetBindingMinValue (int target, float value)
{
    setBindingMinOrMaxValue (target, value, true, true);
}

void MidiLearnHandler::setPresetBindingMaxValue (int target, float value)
{
    setBindingMinOrMaxValue (target, value, true, false);
}

void MidiLearnHandler::setGlobalBindingMinValue (int target, float value)
{
    setBindingMinOrMaxValue (target, value, false, true);
}

void MidiLearnHandler::setGlobalBindingMaxValue (int target, float value)
{
    setBindingMinOrMaxValue (target, value, false, false);
}

// Changes one end of the first binding found for the target; further bindings of the same target
// keep theirs. The value is stored as given, without clamping, and a minimum above the maximum is
// allowed and inverts the control. An unbound target changes nothing.
void MidiLearnHandler::setBindingMinOrMaxValue (int target, float value, bool preset, bool minimum)
{
    auto next = std::make_unique<Tables> (currentTables());
    MidiBinding* const found = findFirstBinding (*next, preset, target);
    if (found == nullptr)
        return;

    if (minimum)
        found->min = value;
    else
        found->max = value;
    // Copied before publish takes the tables that found points into.
    const MidiBinding changed (*found);
    publish (std::move (next));

    announceBindingChange (changed, minimum ? MidiBindingChangeType::minChanged : MidiBindingChangeType::maxChanged);
    if (!preset)
        persistGlobalBindings();
}

// Empties both preset tables in a single publish, so no state with only one of them cleared is
// ever current. The global tables are carried over, and listeners are not told.
void MidiLearnHandler::clearPresetBindings()
{
    auto next = std::make_unique<Tables> (currentTables());
    next->presetCC.clear();
    next->presetPC.clear();
    publish (std::move (next));
}

void MidiLearnHandler::removeSpecialParameterBindingsByMessageReference (const MidiMessageReference& reference)
{
    if (!isLearntMessageType (reference.type))
        return;
    auto next = std::make_unique<Tables> (currentTables());
    // Only the global table of this message type is touched; parameter bindings on the same number
    // stay, as do special ones in the preset tables. Listeners are not told.
    removeSpecialBindings (tableOf (*next, false, reference.type), reference.number);
    publish (std::move (next));
    persistGlobalBindings();
}

//==============================================================================
String MidiLearnHandler::getTargetName (int target) const
{
    // Special ids start at 0x10000 and are tested first; a smaller target is a parameter index of
    // the prototype. An unknown one, such as -1, gives the null String.
    if (MidiBinding::isSpecialParameter (target))
        return MidiBinding::getSpecialParameterName (target);
    if (target >= 0 && target < prototype->getNumParameters())
        return prototype->getParameter (target).getName();
    return String();
}

int MidiLearnHandler::getTargetIndex (const String& name) const
{
    // Parameters are asked first, so one that shares its name with a special function wins.
    // Bindings are stored by name, so they survive a reordering of parameters but not a renaming.
    const int index = prototype->getParameterIndex (name);
    return index >= 0 ? index : MidiBinding::getIndex (name);
}

void MidiLearnHandler::exportBindingsToJSON (Variant& destination, bool preset) const
{
    // Anything but an object is left untouched. An object keeps its other members; only "CC" and
    // "PC" are set.
    if (!destination.isObject())
        return;

    const Tables& current = currentTables();
    const auto exportTable = [&] (const BindingTable& table, const char* member)
    {
        // A table without entries adds no member at all. One whose sets have all been emptied
        // still has entries and gives an empty array.
        if (table.size() == 0)
            return;
        Variant array (Variant::Type::Array);
        for (const auto& entry : table)
        {
            for (const MidiBinding& binding : entry.getValue())
            {
                NamedVariantSet object;
                // The number has to be the first member, because the import reads it by position.
                // A binding of CC 7 starts as {"7": "Gain", "Min": 0.2, ...}.
                object.set (String::valueOf (static_cast<unsigned int> (entry.getKey()), "%u"),
                            Variant (getTargetName (binding.target)));
                object.set ("Min", Variant (static_cast<double> (binding.min)));
                object.set ("Max", Variant (static_cast<double> (binding.max)));
                object.set ("Data", binding.data);
                object.set ("Tap", Variant (binding.tap));
                array.arrayValue().add (Variant (object));
            }
        }
        destination.objectValue().set (member, std::move (array));
    };
    exportTable (preset ? current.presetCC : current.globalCC, "CC");
    exportTable (preset ? current.presetPC : current.globalPC, "PC");
}

// Replaces the preset or the global tables as a whole, or leaves everything as it was. Both arrays
// are read into new tables, which are published only after neither has failed. An unusable element
// is skipped without failing the import.
Result MidiLearnHandler::importBindingsFromJSON (const Variant& value, bool preset)
{
    if (!value.isObject())
        return Result::failure ("JSON root is not an Object.");

    const Variant& cc = value.objectValue().get ("CC");
    const Variant& pc = value.objectValue().get ("PC");
    // One of the two is enough; the table of the other becomes empty, since old bindings are not
    // merged in.
    if (cc.isNull() && pc.isNull())
        return Result::failure ("JSON does not contain any CC or PC binding");

    const MidiBinding::Type type = preset ? MidiBinding::Type::preset : MidiBinding::Type::global;
    const auto readTable = [&] (const Variant& array, MidiMessageType messageType, BindingTable& table)
    {
        for (const Variant& element : array.arrayValue())
        {
            if (!element.isObject() || element.objectValue().size() == 0)
                continue;
            const NamedVariantSet& object = element.objectValue();
            // The first member carries the message number as its name and the target's name as its
            // value.
            const int number = readMessageNumber (object.getNameAt (0));
            if (number < 0 || !object.getVariantAt (0).isString())
                continue;
            // A name that is neither a parameter of the prototype nor a special function drops the
            // element.
            const int target = getTargetIndex (object.getVariantAt (0).stringValue());
            if (target < 0)
                continue;
            const Variant& min = object.get ("Min");
            const Variant& max = object.get ("Max");
            if (!min.isNumeric() || !max.isNumeric())
                continue;
            const Variant& tapValue = object.get ("Tap");
            // A "Tap" that is absent or not a boolean counts as false.
            const bool tap = tapValue.isBoolean() && tapValue.boolValue();
            double minimumRead = min.numericValue<double>();
            double maximumRead = max.numericValue<double>();
            if (!tap)
            {
                // Only normalised values are clamped. Tap limits are milliseconds: 200 and 1000
                // would both collapse to 1.
                minimumRead = std::clamp (minimumRead, 0.0, 1.0);
                maximumRead = std::clamp (maximumRead, 0.0, 1.0);
            }
            // A tap binding's limits are kept as read, in single precision: one beyond its range could not be
            // held (nor written out again as a number), so the element is refused like a non-number.
            constexpr double largestFloat = std::numeric_limits<float>::max();
            // The negated comparisons are also true for a NaN, which clamp lets through.
            if (!(std::fabs (minimumRead) <= largestFloat) || !(std::fabs (maximumRead) <= largestFloat))
                continue;
            const float minimum = static_cast<float> (minimumRead);
            const float maximum = static_cast<float> (maximumRead);
            // If two elements share number and target, the first one stays.
            addToTable (table,
                        MidiBinding (type, target, messageType, number, minimum, maximum, object.get ("Data"), tap));
        }
    };

    BindingTable newCC;
    BindingTable newPC;
    if (!cc.isNull())
    {
        if (!cc.isArray())
            return Result::failure ("CC array not valid.");
        readTable (cc, MidiMessageType::controllerChange, newCC);
    }
    if (!pc.isNull())
    {
        if (!pc.isArray())
            return Result::failure ("PC array not valid.");
        readTable (pc, MidiMessageType::programChange, newPC);
    }

    // Copying the current tables carries the other kind over: a preset import keeps the global
    // bindings, and the reverse. Nothing is announced or written to the file.
    auto next = std::make_unique<Tables> (currentTables());
    (preset ? next->presetCC : next->globalCC) = newCC;
    (preset ? next->presetPC : next->globalPC) = newPC;
    publish (std::move (next));
    return Result::success();
}

Result MidiLearnHandler::importPresetBindingsFromJSON (const Variant& value)
{
    return importBindingsFromJSON (value, true);
}

Result MidiLearnHandler::importGlobalBindingsFromFile (const File& file)
{
    if (!file.existsAsFile())
        return Result::failure (String ("File does not exist: ").concat (file.getFullPath()));

    FileInputStream stream (file);
    Variant value;
    // The open test comes first and short-circuits, so a stream that failed to open is not read.
    if (!stream.isOpen() || !JSONParser::parse (stream.readEntireStreamAsString(), value).isOk())
        return Result::failure (invalidBindingsDataMessage);
    // The detailed reason is replaced by the general message. The global bindings in use stay as
    // they were.
    if (!importBindingsFromJSON (value, false).isOk())
        return Result::failure (invalidBindingsDataMessage);
    return Result::success();
}

namespace
{
// Used for both the chosen export file and the handler's own file, so either can be read back by
// importGlobalBindingsFromFile.
String globalBindingsText (const MidiLearnHandler& handler)
{
    Variant object (Variant::Type::Object);
    handler.exportBindingsToJSON (object, false);
    return JSONSerializer::serialize (object);
}
} // namespace

Result MidiLearnHandler::exportGlobalBindingsToFile (const File& file) const
{
    if (!AtomicFileWriter::replaceWithText (file, globalBindingsText (*this)).isOk())
        return Result::failure (
            String ("Error writing file: ")
                .concat (file.getFullPath())
                .concat ("\nCheck your user permission for the selected folder and the available drive space."));
    return Result::success();
}

// Rewrites in full the file that the constructor read. A failure leaves the bindings in memory as
// they are, and the methods here that call this do not pass the result on.
Result MidiLearnHandler::persistGlobalBindings() const
{
    if (!AtomicFileWriter::replaceWithText (globalBindingsFile, globalBindingsText (*this)).isOk())
        return Result::failure (String ("Error writing file: ").concat (globalBindingsFile.getFullPath()));
    return Result::success();
}

bool MidiLearnHandler::copyPresetBindingsIntoProgram (Program& program) const
{
    // Only a program that already has the key is written to; the key is not added. False means
    // that the program is unchanged.
    if (!program.containsMetadata (presetBindingsKey))
        return false;
    // Starts from an empty object, so the stored value is replaced rather than merged; with no
    // preset entries the program receives an empty object.
    Variant bindings (Variant::Type::Object);
    exportBindingsToJSON (bindings, true);
    program.setMetadataValue (presetBindingsKey, bindings);
    return true;
}

} // namespace Vantor
