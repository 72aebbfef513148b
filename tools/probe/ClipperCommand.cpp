// probe clipper: the Newton solve of the diode-clipping op-amp stage for given stage values and sample cases.

#include "Commands.h"
#include "Json.h"
#include "NumberFile.h"

#include "VantorLib/devices/ShockleyAntiparallelDiodesCurrentModel.h"
#include "VantorLib/stages/DiodeClippingOpAmpStage.h"

#include <cstdio>
#include <cstring>

namespace probe
{

int runClipperCommand (const std::vector<std::string>& arguments)
{
    const Options options (arguments, { "diode", "stage", "cases" }, {});
    const auto diode = options.numbers ("diode");
    const auto stageValues = options.numbers ("stage");
    if (diode.size() != 3 || stageValues.size() != 4)
        throw ProbeError ("--diode takes Is,k,G and --stage R,R2,C2,fs");

    const VantorLib::ShockleyAntiparallelDiodesCurrentModel model ({ diode[0], diode[1], diode[2] });
    VantorLib::DiodeClippingOpAmpStage stage;
    stage.diodeModel = &model;
    stage.gainResistance = stageValues[0];
    stage.gainConductance = 1.0 / stageValues[0];
    stage.groundResistance = stageValues[1];
    stage.groundConductance = 1.0 / stageValues[1];
    stage.feedbackCapacitance = stageValues[2];
    stage.sampleRate = stageValues[3];

    // Rows (a, b, guess, y1, u1, iC2): the output the solver leaves in v, and whether the stage kept its fields.
    std::vector<double> outputs;
    bool unchanged = true;
    for (const auto& row : readNumberRows (options.text ("cases"), 6))
    {
        stage.previousOutput = row[3];
        stage.previousInput = row[4];
        stage.previousFeedbackCurrent = row[5];
        const VantorLib::DiodeClippingOpAmpStage before = stage;
        double v = row[2];
        (stage.*stage.solver) (row[0], row[1], v);
        unchanged = unchanged && std::memcmp (&before, &stage, sizeof (stage)) == 0;
        outputs.push_back (v);
    }

    JsonObject result;
    result.add ("outputs", outputs).add ("stageUnchanged", unchanged);
    std::printf ("%s\n", result.text().c_str());
    return 0;
}

} // namespace probe
