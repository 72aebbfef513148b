#pragma once

// The SVT model's unit: the model, its stage filters, its triode device set and its curve tables.

#include "VantorLib/models/AmpegSVT/AmpegSVT.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTCurves.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTInputFilter.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTInterstage23Channel1.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTLinearizedPowerAmp.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTMidControlChannel1.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTTonestackChannel1.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTTriodeModels.h"
