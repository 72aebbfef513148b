#pragma once

// The VH4 model's unit: its stage filters.

#include "VantorLib/models/DiezelVH4/DiezelVH4FixedFilters.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4Interstages.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4LinearizedPowerAmp.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4Tonestack.h"
