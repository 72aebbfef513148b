// The first use of the cabinet handler: the pack read, the 105 built-in responses copied and their 105
// matching filters designed. A process builds the handler once, so this measures one construction.

#include "core/CabSimulator.h"

#include <benchmark/benchmark.h>

static void BM_CabinetHandlerConstruction (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (&CabSimulator::CabinetHandler::getInstance());
}
BENCHMARK (BM_CabinetHandlerConstruction)->Iterations (1)->Unit (benchmark::kMillisecond);
