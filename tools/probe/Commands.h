#pragma once

#include "Options.h"

#include <string>
#include <vector>

namespace probe
{

/** One subcommand: "probe <name> options...". It prints its result (JSON) on standard output and returns the exit
    status; failures throw ProbeError. */
struct Command
{
    const char* name;
    const char* usage;
    int (*run) (const std::vector<std::string>& arguments);
};

/** Every subcommand, in the order the help lists them. Add new ones to the table in Commands.cpp. */
const std::vector<Command>& commands();
/** The subcommand of that name, or null. */
const Command* findCommand (const std::string& name);
/** Runs the subcommand as main does: its exit status, or 2 after printing its error on standard error. */
int runCommand (const Command& command, const std::vector<std::string>& arguments);

// Filters: FilterCommands.cpp
int runBilinearCommand (const std::vector<std::string>& arguments);
int runFilterCommand (const std::vector<std::string>& arguments);
int runImpulseCommand (const std::vector<std::string>& arguments);

// Convolution and impulse-response functions: ConvolveCommand.cpp, MinimumPhaseCommand.cpp, ResampleCommand.cpp
int runConvolveCommand (const std::vector<std::string>& arguments);
int runMinimumPhaseCommand (const std::vector<std::string>& arguments);
int runResampleCommand (const std::vector<std::string>& arguments);

// Cascade sections and the root finder: RootsCommand.cpp, SectionCommand.cpp
int runRootsCommand (const std::vector<std::string>& arguments);
int runSectionCommand (const std::vector<std::string>& arguments);
// Circuit-library devices and tables: LawCommand.cpp, SplineCommand.cpp, ClipperCommand.cpp
int runLawCommand (const std::vector<std::string>& arguments);
int runSplineCommand (const std::vector<std::string>& arguments);
int runClipperCommand (const std::vector<std::string>& arguments);
// Circuit-library stages: TriodeStageCommand.cpp, PentodeCurvesCommand.cpp
int runTriodeStageCommand (const std::vector<std::string>& arguments);
// Cathodyne and cathode-follower stages: CathodeStageCommands.cpp
int runCathodyneCommand (const std::vector<std::string>& arguments);
int runFollowerCommand (const std::vector<std::string>& arguments);
int runPentodeCurvesCommand (const std::vector<std::string>& arguments);
// Effects: OverdriveCommand.cpp
int runOverdriveCommand (const std::vector<std::string>& arguments);
// The fuzz pedal's tone and volume filter: FuzzToneCommand.cpp
int runFuzzToneCommand (const std::vector<std::string>& arguments);
// Pitch detection and the tuner: PitchCommand.cpp, TunerCommand.cpp
int runPitchCommand (const std::vector<std::string>& arguments);
int runTunerCommand (const std::vector<std::string>& arguments);
// Oversampler and dynamics: OversampleCommand.cpp, GateCommand.cpp
int runOversampleCommand (const std::vector<std::string>& arguments);
int runGateCommand (const std::vector<std::string>& arguments);
// The BrannochReravuZoduzirir head's nodal circuits: NodalCommand.cpp
int runNodalCommand (const std::vector<std::string>& arguments);

// Circuit models through their wrappers: ModelCommand.cpp
int runModelCommand (const std::vector<std::string>& arguments);
// probe model fuzz: FuzzModelCommand.cpp
int runFuzzModelCommand (const std::vector<std::string>& arguments);
/** probe model Peavey5150II (AmpModelCommand.cpp). */
int runAmpModelCommand (const std::vector<std::string>& arguments);
/** probe model BognerUberschall (UberschallModelCommand.cpp). */
int runUberschallModelCommand (const std::vector<std::string>& arguments);
/** probe model BrannochReravuZoduzirir (BrannochReravuZoduzirirModelCommand.cpp). */
int runBrannochReravuZoduzirirModelCommand (const std::vector<std::string>& arguments);
/** probe model DiezelVH4 (DiezelVH4ModelCommand.cpp). */
int runDiezelVH4ModelCommand (const std::vector<std::string>& arguments);
/** probe model MesaTripleCrown (MesaTripleCrownModelCommand.cpp). */
int runMesaTripleCrownModelCommand (const std::vector<std::string>& arguments);
/** probe model AmpegSVT (AmpegSVTModelCommand.cpp). */
int runAmpegSVTModelCommand (const std::vector<std::string>& arguments);

// The filter factorizer: FactorizeCommand.cpp
int runFactorizeCommand (const std::vector<std::string>& arguments);
// Crossfaders: CrossfadeCurveCommand.cpp
int runCrossfadeCurveCommand (const std::vector<std::string>& arguments);
// Echo and reverb: DelayCommand.cpp, ReverbCommand.cpp
int runDelayCommand (const std::vector<std::string>& arguments);
int runReverbCommand (const std::vector<std::string>& arguments);
// Cabinets: IRCabCommand.cpp, RadialCabCommand.cpp, DazivCommand.cpp, Rodivi4Command.cpp
int runIRCabCommand (const std::vector<std::string>& arguments);
int runRadialCabCommand (const std::vector<std::string>& arguments);
int runDazivCommand (const std::vector<std::string>& arguments);
int runRodivi4Command (const std::vector<std::string>& arguments);

// The cabinet handler's built-in responses: CabinetCommand.cpp
int runCabinetCommand (const std::vector<std::string>& arguments);
// The application core's simulators: AmpSimCommand.cpp, CabSimCommand.cpp
int runAmpSimCommand (const std::vector<std::string>& arguments);
int runCabSimCommand (const std::vector<std::string>& arguments);

// The amp models' stage filters: StageFilterCommand.cpp
int runStageFilterCommand (const std::vector<std::string>& arguments);
// Runs of the other commands, one a line on standard input: BatchCommand.cpp
int runBatchCommand (const std::vector<std::string>& arguments);
/** The texts of a request line, a JSON array of texts (the batch runs and probe stagefilter --batch). */
std::vector<std::string> requestArguments (const std::string& line);
// The BrannochReravuZoduzirir head's TS boost: BoostCommand.cpp
int runBoostCommand (const std::vector<std::string>& arguments);

// The tests' synthetic guitar DI: GuitarDICommand.cpp
int runGuitarDICommand (const std::vector<std::string>& arguments);

#if TESSIVAR_PROBE_PROCESSOR
// The application's processor: processor/RegistryCommand.cpp, processor/RenderCommand.cpp
int runRegistryCommand (const std::vector<std::string>& arguments);
int runBanksCommand (const std::vector<std::string>& arguments);
int runRenderCommand (const std::vector<std::string>& arguments);
#endif

} // namespace probe
