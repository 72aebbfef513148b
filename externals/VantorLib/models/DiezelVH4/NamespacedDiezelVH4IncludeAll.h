#pragma once

// The VH4 model's unit: the model, its stage filters, its triode device sets and its curve tables.

#include "VantorLib/models/DiezelVH4/DiezelVH4.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4Curves.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4FixedFilters.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4Interstages.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4LinearizedPowerAmp.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4Tonestack.h"
#include "VantorLib/models/DiezelVH4/DiezelVH4TriodeModels.h"
