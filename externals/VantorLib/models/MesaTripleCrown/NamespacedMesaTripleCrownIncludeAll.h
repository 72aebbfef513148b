#pragma once

// The Triple Crown model's unit: the model, its device sets and stage filters.

#include "VantorLib/models/MesaTripleCrown/MesaTripleCrown.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownFixedFilters.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownInterstages.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownLinearizedPowerAmp.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownTonestacks.h"
#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownTriodeModels.h"
