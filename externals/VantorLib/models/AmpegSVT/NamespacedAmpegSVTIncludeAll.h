#pragma once

// The SVT model's unit: its stage filters.

#include "VantorLib/models/AmpegSVT/AmpegSVTInputFilter.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTInterstage23Channel1.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTLinearizedPowerAmp.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTMidControlChannel1.h"
#include "VantorLib/models/AmpegSVT/AmpegSVTTonestackChannel1.h"
