/*
 * Provides the shared triode laws and sets as references to objects constructed on first use. The
 * scalar set points to the two scalar laws, while the four vectorized accessors all reach into one
 * SSE2 object, so whichever is called first builds both laws and both sets.
 */
#include "VantorLib/models/BrannochReravuZoduzirir/BrannochReravuZoduzirirTriodeModels.h"

namespace VantorLib::BrannochReravuZoduzirirTriodeModels
{

const QuadraticToLinearTriodeGridCurrentModel& quadraticToLinearTriodeGridCurrentModel() noexcept
{
    static const QuadraticToLinearTriodeGridCurrentModel law ({ 0.0002152147111422227, 0.0, 0.0, 5.0 });
    return law;
}

const VantorTriodePlateCurrentModel& vantorTriodePlateCurrentModel() noexcept
{
    // The values are positional, with the knee voltage ahead of the perveance.
    static const VantorTriodePlateCurrentModel law ({ 89.5544, 4.171717e-08, 4.2, 1.09433e-06, 50.5, 0.16 });
    return law;
}

const TriodeModel& hdModel() noexcept
{
    // Calling the law accessors here builds both laws before the set that stores their addresses.
    static const TriodeModel set{ &quadraticToLinearTriodeGridCurrentModel(),
                                  &vantorTriodePlateCurrentModel(),
                                  tubeConstants[0],
                                  tubeConstants[1],
                                  tubeConstants[2],
                                  tubeConstants[3] };
    return set;
}

const QuadVectorizedGridLaw& quadVectorizedQuadraticToLinearTriodeGridCurrentModel() noexcept
{
    return vectorizedLeadDeviceSets<InstructionSet::sse2>().gridLaw;
}

const QuadVectorizedPlateLaw& quadVectorizedVantorTriodePlateCurrentModel() noexcept
{
    return vectorizedLeadDeviceSets<InstructionSet::sse2>().plateLaw;
}

const VectorizedTriodeModel<double, InstructionSet::sse2>& vectorizedTriodeModelDualLeadA() noexcept
{
    // The set holds pointers to the laws in the same object, so it must be used by reference to
    // that object.
    return vectorizedLeadDeviceSets<InstructionSet::sse2>().setA;
}

const VectorizedTriodeModel<double, InstructionSet::sse2>& vectorizedTriodeModelDualLeadB() noexcept
{
    return vectorizedLeadDeviceSets<InstructionSet::sse2>().setB;
}

} // namespace VantorLib::BrannochReravuZoduzirirTriodeModels
