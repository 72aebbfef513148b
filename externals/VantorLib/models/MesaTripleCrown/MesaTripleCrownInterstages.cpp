#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownInterstages.h"

#include "VantorLib/models/MesaTripleCrown/MesaTripleCrownSwitchLaw.h"
#include "VantorLib/models/StageFilterKnobLaw.h"

namespace VantorLib
{
namespace
{
// Per coefficient, the constants of its monomials in the order listed (S2 is S * S).
constexpr MesaTripleCrownInterstage12Constants interstage12OrangeConstants{ {
    // a0: 1, G, Q
    1.858618152866242e12,
    3.3793057324840765e11,
    3.3793057324840765e11,
    // a1: 1, S, G, Q, Zs, S G, S Q, G Q, G Zs, Q Zs, S G Q
    7.02107766676688e9,
    2.0117682886624205e8,
    2.0960185688968153e9,
    1.9307931655847135e9,
    4.088959936305733e3,
    9.144401312101911e7,
    1.950062165987261e9,
    3.0040982420382164e7,
    7.43447261146497e2,
    7.43447261146497e2,
    3.379305732484077e8,
    // a2: 1, S, G, Q, Zs, S G, S Q, S Zs, G Q, G Zs, Q Zs, S2 Q, S G Q, S G Zs, S Q Zs, G Q Zs, S2 G Q, S G Q Zs
    4.836055265491889e6,
    1.757439356232801e5,
    2.187718137343501e6,
    1.4508077694408256e6,
    3.572031211855287,
    5.403566282617253e5,
    7.543550297374104e6,
    4.425890235057325e-1,
    1.9214304522089174e5,
    1.0129561076239493,
    6.49460220337325e-1,
    2.0117682886624202e5,
    2.1041476587397708e6,
    2.0117682886624202e-1,
    4.290136765171975,
    6.609016132484079e-2,
    9.14440131210191e4,
    7.434472611464968e-1,
    // a3: 1, S, G, Q, Zs, S G, S Q, S Zs, G Q, G Zs, Q Zs, S2 Q, S G Q, S G Zs, S Q Zs, G Q Zs, S2 G Q, S2 Q Zs, S G Q
    // Zs, S2 G Q Zs
    3.513099941969814e2,
    1.3094232886836531e1,
    8.530663899754786e2,
    1.0645741557615533e2,
    2.66142944854401e-4,
    4.204166314437995e2,
    5.228643847902578e3,
    3.866366583712163e-4,
    2.2624480668730706e2,
    6.140003790426925e-4,
    4.838962633716383e-5,
    1.7574393562328015e2,
    2.239712045380274e3,
    2.1508873046318438e-4,
    3.7477751474785676e-3,
    1.028383186737325e-4,
    5.403566282617253e2,
    4.425890235057326e-4,
    1.0308401052784512e-3,
    2.0117682886624204e-4,
    // a4: 1, S, G, Q, Zs, S G, S Q, S Zs, G Q, G Zs, Q Zs, S2 Q, S G Q, S G Zs, S Q Zs, G Q Zs, S2 G Q, S2 Q Zs, S G Q
    // Zs, S2 G Q Zs
    3.7954965554140126e-6,
    1.4146850797452228e-7,
    9.22567505732484e-6,
    1.1501504713375795e-6,
    2.875376178343949e-12,
    2.8807677651733116e-2,
    3.8011737085188907e-1,
    2.8807312351040372e-8,
    2.447128662420382e-6,
    6.640617324840765e-12,
    5.22795668789809e-13,
    1.309423288683653e-2,
    9.142882346650644e-1,
    7.431594075968297e-8,
    2.792371777412376e-7,
    1.1123312101910827e-12,
    4.204166314437996e-1,
    3.866366583712164e-7,
    6.418284280758047e-7,
    2.1508873046318438e-7,
    // a5: S G, S Q, S Zs, S2 Q, S G Q, S G Zs, S Q Zs, S2 G Q, S2 Q Zs, S G Q Zs, S2 G Q Zs
    3.11230717543949e-10,
    4.106727272957962e-9,
    3.11230717543949e-16,
    1.4146850797452226e-10,
    9.887868073375797e-9,
    8.036615240254776e-16,
    3.0168446863184716e-15,
    2.8807677651733112e-5,
    2.8807312351040367e-11,
    6.941614150318473e-15,
    7.431594075968298e-11,
    // a6: S2 G Q, S2 Q Zs, S2 G Q Zs
    3.112307175439491e-13,
    3.112307175439491e-19,
    8.036615240254779e-19,
    // b1: G
    1.6355839745222933e9,
    // b2: G, S G, S G Q
    1.3604752579322294e6,
    4.425890235057325e5,
    1.635583974522293e6,
    // b3: G, S G, S G Q, S2 G Q
    1.2235643312101911e-1,
    3.6814460479646135e2,
    1.3604752579322296e3,
    4.425890235057326e2,
    // b4: S G, S G Q, S2 G Q
    3.3109650802547775e-5,
    1.2235643312101912e-4,
    3.6814460479646144e-1,
    // b5: S2 G Q
    3.310965080254778e-8,
} };

constexpr MesaTripleCrownInterstage12Constants interstage12RedConstants{ {
    // a0: 1, G, Q
    9.189834200283086e11,
    3.3793057324840765e11,
    3.3793057324840765e11,
    // a1: 1, S, G, Q, Zs, S G, S Q, G Q, G Zs, Q Zs, S G Q
    8.526395985383354e9,
    8.040258221422505e8,
    1.5245849196741116e10,
    1.5164154413992357e10,
    1.8379668400566174e4,
    3.6546628279193205e8,
    1.284449702820241e9,
    3.0040982420382164e7,
    6.758611464968153e3,
    6.758611464968153e3,
    3.379305732484077e8,
    // a2: 1, S, G, Q, Zs, S G, S Q, S Zs, G Q, G Zs, Q Zs, S2 Q, S G Q, S G Zs, S Q Zs, G Q Zs, S2 G Q, S G Q Zs
    6.806985021615646e6,
    7.023804039578112e5,
    1.3824922622458307e7,
    1.3011199691445207e7,
    1.605609989167275e1,
    1.6471255670795958e7,
    2.4926176248209193e7,
    1.608051644284501e1,
    1.3685479168030573e6,
    7.538079476223637,
    5.904183821248408,
    8.040258221422507e5,
    1.527833801854572e7,
    7.3093256558386415,
    2.5688994056404812e1,
    6.008196484076432e-1,
    3.654662827919322e5,
    6.758611464968154,
    // a3: 1, S, G, Q, Zs, S G, S Q, S Zs, G Q, G Zs, Q Zs, S2 Q, S G Q, S G Zs, S Q Zs, G Q Zs, S2 G Q, S2 Q Zs, S G Q
    // Zs, S2 G Q Zs
    5.027150976251813e2,
    5.233257438987039e1,
    2.0361700055641932e3,
    9.677927643776711e2,
    1.196299095557661e-3,
    1.4182613540643464e4,
    2.087838063458545e4,
    1.4047608079156226e-2,
    2.056766879079745e3,
    2.982297461185936e-3,
    4.3990569397421656e-4,
    7.023804039578114e2,
    1.530498438534887e4,
    7.814784559018996e-3,
    2.244137629128922e-2,
    9.348938061248407e-4,
    1.647125567079596e4,
    1.6080516442845014e-2,
    8.1878559123157e-3,
    7.309325655838641e-3,
    // a4: 1, S, G, Q, Zs, S G, S Q, S Zs, G Q, G Zs, Q Zs, S2 Q, S G Q, S G Zs, S Q Zs, G Q Zs, S2 G Q, S2 Q Zs, S G Q
    // Zs, S2 G Q Zs
    5.4312661146496816e-6,
    5.653948025350319e-7,
    2.201179872611465e-5,
    1.0455913375796179e-5,
    1.2924670700636942e-11,
    1.0466529477627102,
    1.5493668424202267,
    1.0466514877974076e-6,
    2.2246624203821657e-5,
    3.225198726114649e-11,
    4.752687898089172e-12,
    5.23325743898704e-2,
    4.260529105840953,
    2.700109229744824e-6,
    1.6720497718292102e-6,
    1.0112101910828025e-11,
    1.4182613540643468e1,
    1.4047608079156226e-5,
    3.993369530946516e-6,
    7.814784559018997e-6,
    // a5: S G, S Q, S Zs, S2 Q, S G Q, S G Zs, S Q Zs, S2 G Q, S2 Q Zs, S G Q Zs, S2 G Q Zs
    1.1307896050700637e-8,
    1.6739162165350318e-8,
    1.1307896050700638e-14,
    5.653948025350318e-10,
    4.607115202547771e-8,
    2.919930604968153e-14,
    1.8064623450955415e-14,
    1.0466529477627102e-3,
    1.046651487797408e-9,
    4.318805694267516e-14,
    2.7001092297448253e-9,
    // a6: S2 G Q, S2 Q Zs, S2 G Q Zs
    1.1307896050700638e-11,
    1.1307896050700637e-17,
    2.919930604968154e-17,
    // b1: G
    1.4868945222929937e10,
    // b2: G, S G, S G Q
    1.2367956890292993e7,
    1.608051644284501e7,
    1.4868945222929938e7,
    // b3: G, S G, S G Q, S2 G Q
    1.112331210191083,
    1.3375739244237036e4,
    1.2367956890292993e4,
    1.6080516442845013e4,
    // b4: S G, S G Q, S2 G Q
    1.2029676649681527e-3,
    1.112331210191083e-3,
    1.3375739244237037e1,
    // b5: S2 G Q
    1.202967664968153e-6,
} };
} // namespace

MesaTripleCrownInterstage12::MesaTripleCrownInterstage12 (float sampleRate, double sourceImpedanceOhms,
                                                          const MesaTripleCrownInterstage12Constants& channelConstants)
    : ParametricIIRFilter (sampleRate), zs (sourceImpedanceOhms), constants (channelConstants)
{
    onParameterValueChange();
}

MesaTripleCrownInterstage12::~MesaTripleCrownInterstage12() = default;

MesaTripleCrownInterstage12::Positions MesaTripleCrownInterstage12::getPositions() const noexcept
{
    const double G = StageFilterKnobLaw::audio (parameters[gain]);
    const float n = static_cast<float> (mesaTripleCrownSwitchPosition (parameters[bright]));
    const double S = StageFilterKnobLaw::clamp (n);
    return { S, G, 1.0 - G };
}

void MesaTripleCrownInterstage12::onParameterValueChange()
{
    const Positions positions = getPositions();
    const double S = positions.S, G = positions.G, Q = positions.Q, Zs = zs;
    const double* const k = constants.k;
    double* const a = analogDenominator;
    double* const b = analogNumerator;

    a[0] = k[0] + k[1] * G + k[2] * Q;
    a[1] = k[3] + k[4] * S + k[5] * G + k[6] * Q + k[7] * Zs + k[8] * S * G + k[9] * S * Q + k[10] * G * Q +
           k[11] * G * Zs + k[12] * Q * Zs + k[13] * S * G * Q;
    a[2] = k[14] + k[15] * S + k[16] * G + k[17] * Q + k[18] * Zs + k[19] * S * G + k[20] * S * Q + k[21] * S * Zs +
           k[22] * G * Q + k[23] * G * Zs + k[24] * Q * Zs + k[25] * S * S * Q + k[26] * S * G * Q +
           k[27] * S * G * Zs + k[28] * S * Q * Zs + k[29] * G * Q * Zs + k[30] * S * S * G * Q +
           k[31] * S * G * Q * Zs;
    a[3] = k[32] + k[33] * S + k[34] * G + k[35] * Q + k[36] * Zs + k[37] * S * G + k[38] * S * Q + k[39] * S * Zs +
           k[40] * G * Q + k[41] * G * Zs + k[42] * Q * Zs + k[43] * S * S * Q + k[44] * S * G * Q +
           k[45] * S * G * Zs + k[46] * S * Q * Zs + k[47] * G * Q * Zs + k[48] * S * S * G * Q +
           k[49] * S * S * Q * Zs + k[50] * S * G * Q * Zs + k[51] * S * S * G * Q * Zs;
    a[4] = k[52] + k[53] * S + k[54] * G + k[55] * Q + k[56] * Zs + k[57] * S * G + k[58] * S * Q + k[59] * S * Zs +
           k[60] * G * Q + k[61] * G * Zs + k[62] * Q * Zs + k[63] * S * S * Q + k[64] * S * G * Q +
           k[65] * S * G * Zs + k[66] * S * Q * Zs + k[67] * G * Q * Zs + k[68] * S * S * G * Q +
           k[69] * S * S * Q * Zs + k[70] * S * G * Q * Zs + k[71] * S * S * G * Q * Zs;
    a[5] = k[72] * S * G + k[73] * S * Q + k[74] * S * Zs + k[75] * S * S * Q + k[76] * S * G * Q + k[77] * S * G * Zs +
           k[78] * S * Q * Zs + k[79] * S * S * G * Q + k[80] * S * S * Q * Zs + k[81] * S * G * Q * Zs +
           k[82] * S * S * G * Q * Zs;
    a[6] = k[83] * S * S * G * Q + k[84] * S * S * Q * Zs + k[85] * S * S * G * Q * Zs;
    b[1] = k[86] * G;
    b[2] = k[87] * G + k[88] * S * G + k[89] * S * G * Q;
    b[3] = k[90] * G + k[91] * S * G + k[92] * S * G * Q + k[93] * S * S * G * Q;
    b[4] = k[94] * S * G + k[95] * S * G * Q + k[96] * S * S * G * Q;
    b[5] = k[97] * S * S * G * Q;
    b[0] = 0.0;
    b[6] = 0.0;

    updateCoefficients();
}

MesaTripleCrownInterstage12Orange::MesaTripleCrownInterstage12Orange (float sampleRate, double sourceImpedanceOhms)
    : MesaTripleCrownInterstage12 (sampleRate, sourceImpedanceOhms, interstage12OrangeConstants)
{
}

MesaTripleCrownInterstage12Orange::~MesaTripleCrownInterstage12Orange() = default;

MesaTripleCrownInterstage12Red::MesaTripleCrownInterstage12Red (float sampleRate, double sourceImpedanceOhms)
    : MesaTripleCrownInterstage12 (sampleRate, sourceImpedanceOhms, interstage12RedConstants)
{
}

MesaTripleCrownInterstage12Red::~MesaTripleCrownInterstage12Red() = default;

} // namespace VantorLib
