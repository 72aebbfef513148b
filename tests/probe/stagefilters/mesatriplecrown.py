"""Reference of the Triple Crown model's stage filters: its own transcription of the first interstage, tone-stack,
power-amp and fixed-filter tables (the tables as text, parsed and evaluated here), and the oracles of the model's
filters."""
import itertools
import math

import numpy as np

from .common import F, StageFilterClass, audio, linear

# Source impedances the model passes (ohms), as its stages compute them: rp = 62.5 kOhm parallel to 220 kOhm
# (stage 1) and to 100 kOhm (stage 2); 100 kOhm parallel to ((mu + 1) 39 kOhm + rp) with mu = 89.5544 (stage 3);
# the cathode follower's cathode, 100 kOhm parallel to (rp + 220 kOhm) / (94.08 + 1).
IS12_ZS = 48672.566371681416
IS23_ZS = 38461.53846153846
IS34_ZS = 97292.99652723939
TONESTACK_ZS = 2885.4501812981975

def switch(x):
    """The two-position switch: trunc(2 x) in single precision with 2 taken as 1; NaN reads 0 and a value outside
    0 .. 1 the nearer position."""
    if math.isnan(x):
        return 0
    with np.errstate(all="ignore"):
        product = float(F(2.0) * F(x))
    n = min(max(product, -1.0), 3.0)
    n = int(n)
    if n >= 2:
        n -= 1
    return min(max(n, 0), 1)


IS12_TABLE = """
a0 | 1 | 1.858618152866242e12 | 9.189834200283086e11
a0 | G | 3.3793057324840765e11 | 3.3793057324840765e11
a0 | Q | 3.3793057324840765e11 | 3.3793057324840765e11
a1 | 1 | 7.02107766676688e9 | 8.526395985383354e9
a1 | S | 2.0117682886624205e8 | 8.040258221422505e8
a1 | G | 2.0960185688968153e9 | 1.5245849196741116e10
a1 | Q | 1.9307931655847135e9 | 1.5164154413992357e10
a1 | Zs | 4.088959936305733e3 | 1.8379668400566174e4
a1 | S*G | 9.144401312101911e7 | 3.6546628279193205e8
a1 | S*Q | 1.950062165987261e9 | 1.284449702820241e9
a1 | G*Q | 3.0040982420382164e7 | 3.0040982420382164e7
a1 | G*Zs | 7.43447261146497e2 | 6.758611464968153e3
a1 | Q*Zs | 7.43447261146497e2 | 6.758611464968153e3
a1 | S*G*Q | 3.379305732484077e8 | 3.379305732484077e8
a2 | 1 | 4.836055265491889e6 | 6.806985021615646e6
a2 | S | 1.757439356232801e5 | 7.023804039578112e5
a2 | G | 2.187718137343501e6 | 1.3824922622458307e7
a2 | Q | 1.4508077694408256e6 | 1.3011199691445207e7
a2 | Zs | 3.572031211855287 | 1.605609989167275e1
a2 | S*G | 5.403566282617253e5 | 1.6471255670795958e7
a2 | S*Q | 7.543550297374104e6 | 2.4926176248209193e7
a2 | S*Zs | 4.425890235057325e-1 | 1.608051644284501e1
a2 | G*Q | 1.9214304522089174e5 | 1.3685479168030573e6
a2 | G*Zs | 1.0129561076239493 | 7.538079476223637
a2 | Q*Zs | 6.49460220337325e-1 | 5.904183821248408
a2 | S2*Q | 2.0117682886624202e5 | 8.040258221422507e5
a2 | S*G*Q | 2.1041476587397708e6 | 1.527833801854572e7
a2 | S*G*Zs | 2.0117682886624202e-1 | 7.3093256558386415
a2 | S*Q*Zs | 4.290136765171975 | 2.5688994056404812e1
a2 | G*Q*Zs | 6.609016132484079e-2 | 6.008196484076432e-1
a2 | S2*G*Q | 9.14440131210191e4 | 3.654662827919322e5
a2 | S*G*Q*Zs | 7.434472611464968e-1 | 6.758611464968154
a3 | 1 | 3.513099941969814e2 | 5.027150976251813e2
a3 | S | 1.3094232886836531e1 | 5.233257438987039e1
a3 | G | 8.530663899754786e2 | 2.0361700055641932e3
a3 | Q | 1.0645741557615533e2 | 9.677927643776711e2
a3 | Zs | 2.66142944854401e-4 | 1.196299095557661e-3
a3 | S*G | 4.204166314437995e2 | 1.4182613540643464e4
a3 | S*Q | 5.228643847902578e3 | 2.087838063458545e4
a3 | S*Zs | 3.866366583712163e-4 | 1.4047608079156226e-2
a3 | G*Q | 2.2624480668730706e2 | 2.056766879079745e3
a3 | G*Zs | 6.140003790426925e-4 | 2.982297461185936e-3
a3 | Q*Zs | 4.838962633716383e-5 | 4.3990569397421656e-4
a3 | S2*Q | 1.7574393562328015e2 | 7.023804039578114e2
a3 | S*G*Q | 2.239712045380274e3 | 1.530498438534887e4
a3 | S*G*Zs | 2.1508873046318438e-4 | 7.814784559018996e-3
a3 | S*Q*Zs | 3.7477751474785676e-3 | 2.244137629128922e-2
a3 | G*Q*Zs | 1.028383186737325e-4 | 9.348938061248407e-4
a3 | S2*G*Q | 5.403566282617253e2 | 1.647125567079596e4
a3 | S2*Q*Zs | 4.425890235057326e-4 | 1.6080516442845014e-2
a3 | S*G*Q*Zs | 1.0308401052784512e-3 | 8.1878559123157e-3
a3 | S2*G*Q*Zs | 2.0117682886624204e-4 | 7.309325655838641e-3
a4 | 1 | 3.7954965554140126e-6 | 5.4312661146496816e-6
a4 | S | 1.4146850797452228e-7 | 5.653948025350319e-7
a4 | G | 9.22567505732484e-6 | 2.201179872611465e-5
a4 | Q | 1.1501504713375795e-6 | 1.0455913375796179e-5
a4 | Zs | 2.875376178343949e-12 | 1.2924670700636942e-11
a4 | S*G | 2.8807677651733116e-2 | 1.0466529477627102
a4 | S*Q | 3.8011737085188907e-1 | 1.5493668424202267
a4 | S*Zs | 2.8807312351040372e-8 | 1.0466514877974076e-6
a4 | G*Q | 2.447128662420382e-6 | 2.2246624203821657e-5
a4 | G*Zs | 6.640617324840765e-12 | 3.225198726114649e-11
a4 | Q*Zs | 5.22795668789809e-13 | 4.752687898089172e-12
a4 | S2*Q | 1.309423288683653e-2 | 5.23325743898704e-2
a4 | S*G*Q | 9.142882346650644e-1 | 4.260529105840953
a4 | S*G*Zs | 7.431594075968297e-8 | 2.700109229744824e-6
a4 | S*Q*Zs | 2.792371777412376e-7 | 1.6720497718292102e-6
a4 | G*Q*Zs | 1.1123312101910827e-12 | 1.0112101910828025e-11
a4 | S2*G*Q | 4.204166314437996e-1 | 1.4182613540643468e1
a4 | S2*Q*Zs | 3.866366583712164e-7 | 1.4047608079156226e-5
a4 | S*G*Q*Zs | 6.418284280758047e-7 | 3.993369530946516e-6
a4 | S2*G*Q*Zs | 2.1508873046318438e-7 | 7.814784559018997e-6
a5 | S*G | 3.11230717543949e-10 | 1.1307896050700637e-8
a5 | S*Q | 4.106727272957962e-9 | 1.6739162165350318e-8
a5 | S*Zs | 3.11230717543949e-16 | 1.1307896050700638e-14
a5 | S2*Q | 1.4146850797452226e-10 | 5.653948025350318e-10
a5 | S*G*Q | 9.887868073375797e-9 | 4.607115202547771e-8
a5 | S*G*Zs | 8.036615240254776e-16 | 2.919930604968153e-14
a5 | S*Q*Zs | 3.0168446863184716e-15 | 1.8064623450955415e-14
a5 | S2*G*Q | 2.8807677651733112e-5 | 1.0466529477627102e-3
a5 | S2*Q*Zs | 2.8807312351040367e-11 | 1.046651487797408e-9
a5 | S*G*Q*Zs | 6.941614150318473e-15 | 4.318805694267516e-14
a5 | S2*G*Q*Zs | 7.431594075968298e-11 | 2.7001092297448253e-9
a6 | S2*G*Q | 3.112307175439491e-13 | 1.1307896050700638e-11
a6 | S2*Q*Zs | 3.112307175439491e-19 | 1.1307896050700637e-17
a6 | S2*G*Q*Zs | 8.036615240254779e-19 | 2.919930604968154e-17
b0 | — | 0 | 0
b1 | G | 1.6355839745222933e9 | 1.4868945222929937e10
b2 | G | 1.3604752579322294e6 | 1.2367956890292993e7
b2 | S*G | 4.425890235057325e5 | 1.608051644284501e7
b2 | S*G*Q | 1.635583974522293e6 | 1.4868945222929938e7
b3 | G | 1.2235643312101911e-1 | 1.112331210191083
b3 | S*G | 3.6814460479646135e2 | 1.3375739244237036e4
b3 | S*G*Q | 1.3604752579322296e3 | 1.2367956890292993e4
b3 | S2*G*Q | 4.425890235057326e2 | 1.6080516442845013e4
b4 | S*G | 3.3109650802547775e-5 | 1.2029676649681527e-3
b4 | S*G*Q | 1.2235643312101912e-4 | 1.112331210191083e-3
b4 | S2*G*Q | 3.6814460479646144e-1 | 1.3375739244237037e1
b5 | S2*G*Q | 3.310965080254778e-8 | 1.202967664968153e-6
b6 | — | 0 | 0
"""

TONESTACK_TABLE = """
a_s[0] | 1 | 1 | Cg*(Bs + Mb + Tb + Va + Vb)
 | 4.05e-8 | 4.051e-8 | (Bs + Mb + Tb + Va + Vb)
a_s[1] | 1.88e-3 | 1.32e-3 | Cg*(Bs + Mb + Tb + Va + Vb)
 | 4.35e-8 | 4.351e-8 | Cg*Mb*(Va + Vb)
 | 4.05e-8 | 4.051e-8 | Zs*Cg*(Bs + Mb + Tb + Va + Vb)
 | 4e-8 | 4e-8 | Cg*Mb*Tb
 | 2.35e-8 | 2.351e-8 | Cg*Bs*(Va + Vb)
 | 2e-8 | 2e-8 | Cg*Bs*(Mb + Tb)
 | 3.5e-9 | 3.51e-9 | Cg*Tb*(Va + Vb)
 | 3e-9 | 3e-9 | Cg*Pr*(Bs + Mb + Tb + Va + Vb)
 | 5e-10 | 5.1e-10 | Cg*Ta*(Bs + Mb + Tb + Va + Vb)
 | 9.4e-13 | 6.732e-13 | (Bs + Mb + Tb + Va + Vb)
 | 5.315e-16 | 5.3173e-16 | Bs*(Va + Vb)
 | 4.1e-16 | 4.102e-16 | Bs*(Mb + Tb)
 | 1.415e-16 | 1.4193e-16 | Tb*(Va + Vb)
 | 1.215e-16 | 1.2153e-16 | (Pr*Bs + Pr*Mb + Pr*Tb + Pr*Va + Pr*Vb + Mb*Va + Mb*Vb)
 | 2e-17 | 2.04e-17 | (Bs*Ta + Mb*Ta + Mb*Tb + Ta*Tb + Ta*Va + Ta*Vb)
a_s[2] | 2.538e-11 | 1.78332e-11 | Cg*Bs*(Va + Vb)
 | 1.88e-11 | 1.32e-11 | Cg*Bs*(Mb + Tb)
 | 6.58e-12 | 4.6332e-12 | Cg*(Mb + Tb)*(Va + Vb)
 | 5.64e-12 | 3.96e-12 | Cg*Pr*(Bs + Mb + Tb + Va + Vb)
 | 9.4e-13 | 6.732e-13 | Cg*(Bs + Mb + Tb + Va + Vb)*(Zs + Ta)
 | 5.315e-16 | 5.3173e-16 | Zs*Cg*Bs*(Va + Vb)
 | 4.7e-16 | 4.702e-16 | Cg*Bs*Mb*(Va + Vb)
 | 4.1e-16 | 4.102e-16 | Zs*Cg*Bs*(Mb + Tb)
 | 4e-16 | 4e-16 | Cg*Bs*Mb*Tb
 | 1.415e-16 | 1.4193e-16 | Zs*Cg*Tb*(Va + Vb)
 | 1.4e-16 | 1.404e-16 | Cg*Mb*Tb*(Va + Vb)
 | 1.215e-16 | 1.2153e-16 | Cg*(Zs*Pr*Bs + Zs*Pr*Mb + Zs*Pr*Tb + Zs*Pr*Va + Zs*Pr*Vb + Zs*Mb*Va + Zs*Mb*Vb + Pr*Mb*Va + Pr*Mb*Vb)
 | 1.2e-16 | 1.2e-16 | Cg*Pr*Mb*Tb
 | 7e-17 | 7.02e-17 | Cg*Bs*Tb*(Va + Vb)
 | 6.15e-17 | 6.153e-17 | Cg*Pr*Bs*(Va + Vb)
 | 6e-17 | 6e-17 | Cg*Pr*Bs*(Mb + Tb)
 | 2.15e-17 | 2.193e-17 | Cg*Mb*Ta*(Va + Vb)
 | 2e-17 | 2.04e-17 | Cg*(Zs*Bs*Ta + Zs*Mb*Ta + Zs*Mb*Tb + Zs*Ta*Tb + Zs*Ta*Va + Zs*Ta*Vb + Mb*Ta*Tb)
 | 1.15e-17 | 1.173e-17 | Cg*Bs*Ta*(Va + Vb)
 | 1e-17 | 1.02e-17 | Cg*Bs*Ta*(Mb + Tb)
 | 1.5e-18 | 1.53e-18 | Cg*(Pr*Bs*Ta + Pr*Mb*Ta + Pr*Ta*Tb + Pr*Ta*Va + Pr*Ta*Vb + Pr*Tb*Va + Pr*Tb*Vb + Ta*Tb*Va + Ta*Tb*Vb)
 | 1.222e-20 | 8.7516e-21 | Bs*(Va + Vb)
 | 9.4e-21 | 6.732e-21 | Bs*(Mb + Tb)
 | 2.82e-21 | 2.0196e-21 | (Pr*Bs + Pr*Mb + Pr*Tb + Pr*Va + Pr*Vb + Mb*Va + Mb*Vb + Tb*Va + Tb*Vb)
 | 1.43e-24 | 1.4346e-24 | Bs*Tb*(Va + Vb)
 | 1.23e-24 | 1.2306e-24 | Bs*(Pr*Mb + Pr*Tb + Pr*Va + Pr*Vb + Mb*Va + Mb*Vb)
 | 2.6e-25 | 2.652e-25 | Bs*Ta*(Va + Vb)
 | 2e-25 | 2.04e-25 | Bs*(Mb*Ta + Mb*Tb + Ta*Tb)
 | 6e-26 | 6.12e-26 | (Pr*Bs*Ta + Pr*Mb*Ta + Pr*Mb*Tb + Pr*Ta*Tb + Pr*Ta*Va + Pr*Ta*Vb + Pr*Tb*Va + Pr*Tb*Vb + Mb*Ta*Va + Mb*Ta*Vb + Mb*Tb*Va + Mb*Tb*Vb + Ta*Tb*Va + Ta*Tb*Vb)
a_s[3] | 6.58e-20 | 4.6332e-20 | Cg*Bs*(Mb + Tb)*(Va + Vb)
 | 5.922e-20 | 4.16196e-20 | Cg*Pr*Bs*(Va + Vb)
 | 5.64e-20 | 3.96e-20 | Cg*Pr*Bs*(Mb + Tb)
 | 1.222e-20 | 8.7516e-21 | Cg*Bs*(Zs + Ta)*(Va + Vb)
 | 9.4e-21 | 6.732e-21 | Cg*Bs*(Mb + Tb)*(Zs + Ta)
 | 2.82e-21 | 2.0196e-21 | Cg*(Zs*Pr*Bs + Zs*Pr*Mb + Zs*Pr*Tb + Zs*Pr*Va + Zs*Pr*Vb + Zs*Mb*Va + Zs*Mb*Vb + Zs*Tb*Va + Zs*Tb*Vb + Pr*Bs*Ta + Pr*Mb*Ta + Pr*Mb*Va + Pr*Mb*Vb + Pr*Ta*Tb + Pr*Ta*Va + Pr*Ta*Vb + Pr*Tb*Va + Pr*Tb*Vb + Mb*Ta*Va + Mb*Ta*Vb + Ta*Tb*Va + Ta*Tb*Vb)
 | 1.43e-24 | 1.4346e-24 | Zs*Cg*Bs*Tb*(Va + Vb)
 | 1.4e-24 | 1.404e-24 | Cg*Bs*Mb*Tb*(Va + Vb)
 | 1.23e-24 | 1.2306e-24 | Cg*Bs*(Zs*Pr*Mb + Zs*Pr*Tb + Zs*Pr*Va + Zs*Pr*Vb + Zs*Mb*Va + Zs*Mb*Vb + Pr*Mb*Va + Pr*Mb*Vb)
 | 1.2e-24 | 1.2e-24 | Cg*Pr*Bs*Mb*Tb
 | 2.6e-25 | 2.652e-25 | Zs*Cg*Bs*Ta*(Va + Vb)
 | 2.3e-25 | 2.346e-25 | Cg*Bs*Mb*Ta*(Va + Vb)
 | 2e-25 | 2.04e-25 | Cg*Bs*(Zs*Mb*Ta + Zs*Mb*Tb + Zs*Ta*Tb + Mb*Ta*Tb)
 | 6e-26 | 6.12e-26 | Cg*(Zs*Pr*Bs*Ta + Zs*Pr*Mb*Ta + Zs*Pr*Mb*Tb + Zs*Pr*Ta*Tb + Zs*Pr*Ta*Va + Zs*Pr*Ta*Vb + Zs*Pr*Tb*Va + Zs*Pr*Tb*Vb + Zs*Mb*Ta*Va + Zs*Mb*Ta*Vb + Zs*Mb*Tb*Va + Zs*Mb*Tb*Vb + Zs*Ta*Tb*Va + Zs*Ta*Tb*Vb + Pr*Mb*Ta*Tb + Pr*Mb*Ta*Va + Pr*Mb*Ta*Vb + Pr*Mb*Tb*Va + Pr*Mb*Tb*Vb + Mb*Ta*Tb*Va + Mb*Ta*Tb*Vb)
 | 3e-26 | 3.06e-26 | Cg*Bs*(Pr*Mb*Ta + Pr*Ta*Tb + Pr*Ta*Va + Pr*Ta*Vb + Pr*Tb*Va + Pr*Tb*Vb + Ta*Tb*Va + Ta*Tb*Vb)
 | 2.82e-29 | 2.0196e-29 | Bs*(Pr*Mb + Pr*Tb + Pr*Va + Pr*Vb + Mb*Va + Mb*Vb + Tb*Va + Tb*Vb)
 | 6e-34 | 6.12e-34 | Bs*(Pr*Mb*Ta + Pr*Mb*Tb + Pr*Ta*Tb + Pr*Ta*Va + Pr*Ta*Vb + Pr*Tb*Va + Pr*Tb*Vb + Mb*Ta*Va + Mb*Ta*Vb + Mb*Tb*Va + Mb*Tb*Vb + Ta*Tb*Va + Ta*Tb*Vb)
a_s[4] | 2.82e-29 | 2.0196e-29 | Cg*Bs*(Zs*Pr*Mb + Zs*Pr*Tb + Zs*Pr*Va + Zs*Pr*Vb + Zs*Mb*Va + Zs*Mb*Vb + Zs*Tb*Va + Zs*Tb*Vb + Pr*Mb*Ta + Pr*Mb*Va + Pr*Mb*Vb + Pr*Ta*Tb + Pr*Ta*Va + Pr*Ta*Vb + Pr*Tb*Va + Pr*Tb*Vb + Mb*Ta*Va + Mb*Ta*Vb + Ta*Tb*Va + Ta*Tb*Vb)
 | 6e-34 | 6.12e-34 | Cg*Bs*(Zs*Pr*Mb*Ta + Zs*Pr*Mb*Tb + Zs*Pr*Ta*Tb + Zs*Pr*Ta*Va + Zs*Pr*Ta*Vb + Zs*Pr*Tb*Va + Zs*Pr*Tb*Vb + Zs*Mb*Ta*Va + Zs*Mb*Ta*Vb + Zs*Mb*Tb*Va + Zs*Mb*Tb*Vb + Zs*Ta*Tb*Va + Zs*Ta*Tb*Vb + Pr*Mb*Ta*Tb + Pr*Mb*Ta*Va + Pr*Mb*Ta*Vb + Pr*Mb*Tb*Va + Pr*Mb*Tb*Vb + Mb*Ta*Tb*Va + Mb*Ta*Tb*Vb)
b_s[1] | 4.05e-8 | 4.051e-8 | Cg*Mb*Vb
 | 2.05e-8 | 2.051e-8 | Cg*Bs*Vb
 | 5e-10 | 5.1e-10 | Cg*Tb*Vb
b_s[2] | 9.4e-13 | 6.732e-13 | Cg*Vb*(Bs + Mb + Tb)
 | 4.1e-16 | 4.102e-16 | Cg*Bs*Mb*Vb
 | 1.215e-16 | 1.2153e-16 | Cg*Pr*Mb*Vb
 | 6.15e-17 | 6.153e-17 | Cg*Pr*Bs*Vb
 | 2e-17 | 2.04e-17 | Cg*Mb*Vb*(Ta + Tb)
 | 1e-17 | 1.02e-17 | Cg*Bs*Vb*(Ta + Tb)
 | 1.5e-18 | 1.53e-18 | Cg*Pr*Tb*Vb
b_s[3] | 9.4e-21 | 6.732e-21 | Cg*Bs*Vb*(Mb + Tb)
 | 2.82e-21 | 2.0196e-21 | Cg*Pr*Vb*(Bs + Mb + Tb)
 | 1.23e-24 | 1.2306e-24 | Cg*Pr*Bs*Mb*Vb
 | 2e-25 | 2.04e-25 | Cg*Bs*Mb*Vb*(Ta + Tb)
 | 6e-26 | 6.12e-26 | Cg*Pr*Mb*Vb*(Ta + Tb)
 | 3e-26 | 3.06e-26 | Cg*Pr*Bs*Vb*(Ta + Tb)
b_s[4] | 2.82e-29 | 2.0196e-29 | Cg*Pr*Bs*Vb*(Mb + Tb)
 | 6e-34 | 6.12e-34 | Cg*Pr*Bs*Mb*Vb*(Ta + Tb)
"""

POWER_AMP_TABLE = """
D0 | 47000 * (-1.88691873861608e18 * d) + (-2.7636920983373356e29 + (-9.32882627422851e21 * d))
D1 | e * (-47000 * (1.88691873861608e11 * d)) + ((-9.32882627422852e14 * d) * e + ((-1.9699963828135526e22 * e + ((-7.93695715523782e21 * e - 7.05447981167216e23) - 7.904940747202502e25)) + (-1.31114990851724e18 * d)) + (-47000 * (1.13009501427837e15 * d)))
D2 | (-2.5007252570292e7 * d * 47000) * e + (((-1.30877538009359e11 * d) * e + ((-3.1675090333010323e17 * e + ((-7.01091619460985e16 * e - 1.07696684038585e18) - 1.216046211468723e21)) + (-1.00646814326619e13 * d))) + (-1.18063199231913e11 * d) * 47000)
D3 | (-189.709479912956 * d * 47000) * e + (((-9.75123521916094e5 * d) * e + ((-1.2680378760725566e12 * e + ((-1.00788189469985e11 * e - 2.72384243136548e11) - 4.744563208435355e15)) + (-4.73879576380939e6 * d))) + (-8.73149664613885e5 * d) * 47000)
D4 | (-6.56718942499257e-5 * d * 47000) * e + ((((-1.122488656669382e4 * e - 0.644418062831704 * e) - 0.644433308647867 * d) - (0.238458399556291 * d) * e) - 0.238833024001801 * d * 47000)
D5 | (-5.65024235838331e-13 * d * 47000) * e + (-1.52458161633788e-12 * d) * e
N0 | -4.3523755702372285e30
N1 | -3.958104432608555e23 * e + ((-3.94271137628673e22 * e - 2.88405799601716e24) - 1.8799439823763068e27)
N2 | -2.7937634533047537e18 * e + ((-2.77773475293243e17 * e - 7.54545243631967e17) - 1.3048226083868867e22)
N3 | -4.110419083303659e10 * e + ((-5.47329145070329e8 * e - 1.47050367119663e9) - 2.561417479913156e13)
N4 | -61.47254417685553 * e + (-0.00352912411189323 * e)
N5 | 0
"""


def parse_rows(text):
    return [[cell.strip() for cell in line.split("|")] for line in text.strip().splitlines()]


# ---------------------------------------------------------------------------------------------------------------
# First interstage filters: rows (coefficient, monomial, Orange, Red); a monomial is a product of S, G, Q, Zs and
# S2 = S * S, or "1".

def monomial(name, values):
    if name == "1":
        return 1.0
    product = 1.0
    for factor in name.split("*"):
        product *= values["S"] * values["S"] if factor == "S2" else values[factor]
    return product


def is12_positions(knobs):
    g = audio(knobs[0])
    s = float(linear(float(switch(knobs[1]))))
    return s, g, 1.0 - g


def is12_analog(column):
    def analog(knobs, zs):
        s, g, q = is12_positions(knobs)
        values = {"S": s, "G": g, "Q": q, "Zs": zs}
        den, num = np.zeros(7), np.zeros(7)
        for coefficient, name, *constants in parse_rows(IS12_TABLE):
            if name == "—":
                continue
            target = den if coefficient[0] == "a" else num
            target[int(coefficient[1])] += float(constants[column]) * monomial(name, values)
        return den, num
    return analog


# ---------------------------------------------------------------------------------------------------------------
# Tone stacks: rows (coefficient or empty for the one above, Orange, Red, expression in the circuit values).

TONESTACK_CHANNELS = {"MesaTripleCrownTonestackOrange": (0, 1e-8, 100000.0),
                      "MesaTripleCrownTonestackRed": (1, 2e-8, 25000.0)}


def tonestack_values(name, knobs, zs):
    _, c0, presence_pot = TONESTACK_CHANNELS[name]
    t0 = F(linear(knobs[0]))
    t1, t2, t3, t4, t5 = audio(knobs[1]), linear(knobs[2]), linear(knobs[3]), linear(knobs[4]), audio(knobs[5])
    s = F(switch(knobs[6]))
    cg = float(F(F(1.0) - F(F(2.0) * t0))) * 2.2e-7 + c0 if t0 < F(0.5) else c0
    bb, ma, mb = t1 * 1e6, (1.0 - t2) * 25000.0, 25000.0 * t2
    return {"Zs": zs, "Cg": cg, "Bs": ma + bb, "Mb": mb, "Ta": (1.0 - t3) * 220000.0, "Tb": t3 * 220000.0,
            "Pr": (22000.0 + presence_pot * t4) + 1e6 * float(F(F(1.0) - s) * F(100.0)),
            "Va": (1.0 - t5) * 1e6, "Vb": t5 * 1e6}


def tonestack_analog(name):
    column = TONESTACK_CHANNELS[name][0]

    def analog(knobs, zs):
        return tonestack_polynomials(column, tonestack_values(name, knobs, zs), 1)
    return analog


def tonestack_rows():
    rows, coefficient = [], None
    for first, orange, red, expression in parse_rows(TONESTACK_TABLE):
        coefficient = first or coefficient
        rows.append((coefficient.startswith("a"), int(coefficient[4]), (float(orange), float(red)),
                     compile(expression, expression, "eval")))
    return rows


TONESTACK_ROWS = tonestack_rows()


def tonestack_polynomials(column, values, count):
    """den and num for circuit values that are scalars (count 1) or arrays of count settings."""
    den, num = np.zeros((5, count)), np.zeros((5, count))
    for is_den, k, constants, expression in TONESTACK_ROWS:
        (den if is_den else num)[k] += constants[column] * eval(expression, {}, values)
    return (den[:, 0], num[:, 0]) if count == 1 else (den, num)


def tonestack_grid_denominators(name, grid, switch_knob, zs):
    """The denominators of every combination of the six continuous knobs on the grid, one column each."""
    column = TONESTACK_CHANNELS[name][0]
    per_knob = np.array(list(itertools.product(range(len(grid)), repeat=6)))
    table = [tonestack_values(name, [grid[i]] * 6 + [switch_knob], zs) for i in range(len(grid))]
    # Each circuit value follows one knob: gain Cg, bass and mids Bs (t1 and t2), mids Mb, treble Ta and Tb,
    # presence Pr, volume Va and Vb.
    knob_of = {"Cg": [0], "Mb": [2], "Ta": [3], "Tb": [3], "Pr": [4], "Va": [5], "Vb": [5]}
    values = {"Zs": zs}
    for key, knobs in knob_of.items():
        values[key] = np.array([table[i][key] for i in per_knob[:, knobs[0]]])
    bb = np.array([audio(grid[i]) * 1e6 for i in per_knob[:, 1]])
    ma = np.array([(1.0 - linear(grid[i])) * 25000.0 for i in per_knob[:, 2]])
    values["Bs"] = ma + bb
    return tonestack_polynomials(column, values, len(per_knob))[0]


def hurwitz_quartic(den):
    """Every column a0 + a1 s + ... + a4 s^4 with all roots in the left half plane (Routh-Hurwitz)."""
    a0, a1, a2, a3, a4 = den
    return np.all(den > 0.0, axis=0) & (a3 * a2 > a4 * a1) & (a3 * a2 * a1 > a4 * a1 * a1 + a3 * a3 * a0)


# ---------------------------------------------------------------------------------------------------------------
# Power amp: the formulas as computed, in the presence leg e and d = 100 kOhm.

POWER_AMP_D = 100000.0

COLLECTED = {
    "D0": "-2.7636920983373356e29 - 9.801400698918426e22*d",
    "D1": "-7.975485545319223e25 - 5.442561557960063e19*d - (2.7636920983373348e22 + 9.801400698918428e15*d)*e",
    "D2": "-1.217123178309109e21 - 5.559035045332573e15*d - (3.868600652762017e17 + 1.3062184088130828e12*d)*e",
    "D3": "-4.744835592678492e15 - 4.10427730326164e10*d - (1.3688260655425417e12 + 9.891469077825025e6*d)*e",
    "D4": "-1.1225796561393296e4*d - (1.1225530984756651e4 + 3.3250374293027987*d)*e",
    "D5": "-2.6557663666017897e-8*d*e",
    "N0": "-4.3523755702372285e30",
    "N1": "-1.882828040372324e27 - 4.352375570237228e23*e",
    "N2": "-1.3048980629112498e22 - 3.0715369285979965e18*e",
    "N3": "-2.5615645302802754e13 - 4.165151997810692e10*e",
    "N4": "-61.47607330096742*e",
    "N5": "0",
}


def presence_resistance(slot2):
    return float(F(F(1.0) - F(switch(slot2))) * F(10.0)) * 1e6 + 25000.0


def presence_leg(knobs):
    return (1.0 - float(linear(knobs[1]))) * presence_resistance(knobs[2])


def power_amp_from(formulas, e):
    values = {"d": POWER_AMP_D, "e": e}
    den = np.array([float(eval(formulas[f"D{k}"], {}, values)) for k in range(6)])
    num = np.array([float(eval(formulas[f"N{k}"], {}, values)) for k in range(6)])
    return den, num


AS_COMPUTED = {name: formula for name, formula in parse_rows(POWER_AMP_TABLE)}


def power_amp_analog(knobs, zs):
    return power_amp_from(AS_COMPUTED, presence_leg(knobs))


# ---------------------------------------------------------------------------------------------------------------
# Fixed filters: cells (a, b) of a + b Zs for the denominator, the numerator constant.

IS23_DEN = [(4.078244186046512e6, 0.0), (1.2023641434139533e5, 8.156488372093024e-2),
            (9.316046192372093, 6.720705432558141e-6), (6.927992372093024e-6, 1.4740409302325582e-11)]
IS23_NUM = [0.0, 8.156488372093023e4, 6.156577618604653, 0.0]
IS34_DEN = [(4.595641878669276e5, 0.0), (3.5622468893072405e3, 9.65084794520548e-3),
            (3.429153175818083, 1.414471187701761e-5), (1.3715339107632092e-4, 4.466450377383641e-9),
            (0.0, 1.3715339107632094e-13)]
IS34_NUM = [0.0, 3.0331236399217223e3, 3.3006715622700593, 3.83600782778865e-7, 0.0]


def fixed_analog(den_cells, num):
    def analog(knobs, zs):
        return np.array([a + b * zs for a, b in den_cells]), np.array(num)
    return analog


# ---------------------------------------------------------------------------------------------------------------

SWITCH_EDGES = [0.4999, float("inf"), 1.5, -0.5, 1e30]

CLASSES = [
    StageFilterClass("MesaTripleCrownInterstage12Orange", 2, IS12_ZS, is12_analog(0), structural_zero=((), (0, 6)),
                     extra_knob_values={1: SWITCH_EDGES}),
    StageFilterClass("MesaTripleCrownInterstage12Red", 2, IS12_ZS, is12_analog(1), structural_zero=((), (0, 6)),
                     extra_knob_values={1: SWITCH_EDGES}),
    StageFilterClass("MesaTripleCrownInterstage23OrangeRed", 0, IS23_ZS, fixed_analog(IS23_DEN, IS23_NUM),
                     structural_zero=((), (0,))),
    StageFilterClass("MesaTripleCrownInterstage34OrangeRed", 0, IS34_ZS, fixed_analog(IS34_DEN, IS34_NUM),
                     structural_zero=((), (0,))),
] + [
    StageFilterClass(name, 7, TONESTACK_ZS, tonestack_analog(name), structural_zero=((), (0,)),
                     extra_knob_values={0: [0.4999, 0.5], 6: SWITCH_EDGES})
    for name in TONESTACK_CHANNELS
] + [
    StageFilterClass("MesaTripleCrownLinearizedPowerAmp", 3, None, power_amp_analog, structural_zero=((), (5,)),
                     extra_knob_values={2: SWITCH_EDGES}),
]


def by_name(name):
    return next(c for c in CLASSES if c.name == name)


def close(a, b, rel):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return bool(np.all(np.abs(a - b) <= rel * np.abs(b)))


def is_stable(den):
    den = np.trim_zeros(np.asarray(den, float), "b")
    return bool(np.all(np.isfinite(den))) and bool(np.all(np.roots(den[::-1]).real < 0.0))


def oracles(checks, probe, stage_filter, folder):
    def run(name, knobs, zs=None, rate=48000.0):
        cls = by_name(name)
        return stage_filter(probe, cls, rate, knobs, cls.zs if zs is None else zs)

    check_interstages(checks, run)
    check_power_amp(checks, run)
    check_tonestacks(checks, run)
    check_stability(checks, run)


def analog_db_of(result, f):
    s = 2j * np.pi * np.asarray(f, float)
    pv = np.polynomial.polynomial.polyval
    return 20 * np.log10(np.abs(pv(s, result["analogNumerator"]) / pv(s, result["analogDenominator"])))


def check_interstages(checks, run):
    # Magnitudes at Zs = 50 kOhm with the gain at 0.5, to 1 dB.
    for name, bright, f, expected in (
            ("MesaTripleCrownInterstage12Orange", 0.0, 100.0, -30.0),
            ("MesaTripleCrownInterstage12Orange", 0.0, 1000.0, -30.0),
            ("MesaTripleCrownInterstage12Orange", 1.0, 1000.0, -24.0),
            ("MesaTripleCrownInterstage12Orange", 1.0, 3000.0, -21.0),
            ("MesaTripleCrownInterstage12Red", 0.0, 100.0, -20.0),
            ("MesaTripleCrownInterstage12Red", 0.0, 1000.0, -22.0),
            ("MesaTripleCrownInterstage12Red", 1.0, 1000.0, -8.0)):
        got = analog_db_of(run(name, [0.5, bright], zs=50000.0), [f])[0]
        checks.expect(abs(got - expected) <= 1.0, f"{name} bright {bright}: {got:.2f} dB at {f} Hz, not {expected}")
    # Bright off keeps the order at 6 (a5 and a6 hold S, which never reaches 0).
    for name in ("MesaTripleCrownInterstage12Orange", "MesaTripleCrownInterstage12Red"):
        for knobs in ([0.0, 0.0], [1.0, 0.0], [0.5, 0.4999]):
            den = run(name, knobs)["analogDenominator"]
            checks.expect(den[5] > 0.0 and den[6] > 0.0, f"{name} {knobs}: a5 or a6 vanished")


def check_power_amp(checks, run):
    name = "MesaTripleCrownLinearizedPowerAmp"
    # The formulas as computed agree with their collected form.
    for knobs in ([0.5, 0.0, 1.0], [0.5, 1.0, 1.0], [0.5, 0.5, 0.0], [0.5, 0.0, 0.0]):
        e = presence_leg(knobs)
        computed, collected = power_amp_from(AS_COMPUTED, e), power_amp_from(COLLECTED, e)
        for part in (0, 1):
            checks.expect(np.all(np.abs(computed[part] - collected[part]) <= 1e-12 * np.abs(collected[part])),
                          f"power amp: as computed vs collected at e = {e}")
    # The DC gain is the same for every knob setting.
    for knobs in ([0.5] * 3, [0.0] * 3, [1.0] * 3, [0.5, 0.005, 1.0], [0.5, 0.995, 0.0], [0.0, 0.5, 0.49]):
        result = run(name, knobs)
        gain = result["analogNumerator"][0] / result["analogDenominator"][0]
        checks.expect(abs(gain - 15.209023603563315) <= 1e-12 * 15.21, f"power amp {knobs}: DC gain {gain!r}")
    # The presence lifts 2 kHz by about 3 dB with R = 25 kOhm, by well under 0.5 dB with R = 10.025 MOhm.
    for slot2, low, high in ((1.0, 2.5, 3.5), (0.0, -0.5, 0.5)):
        lift = (analog_db_of(run(name, [0.5, 0.995, slot2]), [2000.0])[0]
                - analog_db_of(run(name, [0.5, 0.005, slot2]), [2000.0])[0])
        checks.expect(low <= lift <= high, f"power amp: presence lift {lift:.3f} dB with slot 2 at {slot2}")
    # The bounds of the presence and the switch positions.
    for a, b in (([0.5, 0.0, 1.0], [0.5, 0.005, 1.0]), ([0.5, 0.995, 1.0], [0.5, 1.0, 1.0]),
                 ([0.5, 0.5, 0.5], [0.5, 0.5, 1.0]), ([0.0, 0.5, 0.5], [1.0, 0.5, 0.5])):
        ra, rb = run(name, a), run(name, b)
        checks.expect(ra["analogDenominator"] == rb["analogDenominator"] and
                      ra["analogNumerator"] == rb["analogNumerator"], f"power amp: {a} and {b} differ")
    checks.expect(presence_resistance(0.49) == 10025000.0 and presence_resistance(0.5) == 25000.0,
                  "power amp: presence resistance")


def check_tonestacks(checks, run):
    for name in TONESTACK_CHANNELS:
        base = run(name, [0.5] * 6 + [0.0])
        checks.expect(base["analogNumerator"][0] == 0.0 and base["analogDenominator"][4] != 0.0,
                      f"{name}: b0 or a4")
        # The gain knob moves Cg only below half travel.
        for x in (0.5, 0.75, 1.0):
            other = run(name, [x] + [0.5] * 5 + [0.0])
            checks.expect(other["analogDenominator"] == base["analogDenominator"] and
                          other["analogNumerator"] == base["analogNumerator"], f"{name}: gain {x} moved Cg")
        # Presence status off (below 0.5) and on (0.5 .. 1).
        off = [run(name, [0.5] * 6 + [x])["analogDenominator"] for x in (0.0, 0.49)]
        on = [run(name, [0.5] * 6 + [x])["analogDenominator"] for x in (0.5, 1.0)]
        checks.expect(off[0] == off[1] and on[0] == on[1] and off[0] != on[0], f"{name}: presence status")


def check_stability(checks, run):
    # The reference (which the probe matches to 1e-12) on the grid of continuous knobs, switch positions and Zs.
    grid = (0.0, 0.25, 0.5, 0.75, 1.0)
    unstable = []
    for name in ("MesaTripleCrownInterstage12Orange", "MesaTripleCrownInterstage12Red"):
        cls = by_name(name)
        for zs in (cls.zs, 0.5 * cls.zs, 2.0 * cls.zs):
            for gain, bright in itertools.product(grid, (0.0, 1.0)):
                if not is_stable(cls.analog([gain, bright], zs)[0]):
                    unstable.append((name, gain, bright, zs))
    for name in TONESTACK_CHANNELS:
        cls = by_name(name)
        for zs, switch_knob in itertools.product((cls.zs, 0.5 * cls.zs, 2.0 * cls.zs), (0.0, 1.0)):
            stable = hurwitz_quartic(tonestack_grid_denominators(name, grid, switch_knob, zs))
            if not np.all(stable):
                unstable.append((name, switch_knob, zs, int(np.sum(~stable))))
        # The vectorised grid agrees with the reference one setting at a time.
        knobs = [0.25, 0.75, 0.0, 1.0, 0.5, 0.25]
        index = sum(grid.index(v) * 5 ** (5 - i) for i, v in enumerate(knobs))
        single = cls.analog(knobs + [1.0], cls.zs)[0]
        checks.expect(close(tonestack_grid_denominators(name, grid, 1.0, cls.zs)[:, index], single, 1e-12),
                      f"{name}: grid denominators")
    cls = by_name("MesaTripleCrownLinearizedPowerAmp")
    for presence, switch_knob in itertools.product(grid, (0.0, 1.0)):
        if not is_stable(cls.analog([0.5, presence, switch_knob], None)[0]):
            unstable.append((cls.name, presence, switch_knob))
    for zs in (IS23_ZS, 0.5 * IS23_ZS, 2.0 * IS23_ZS):
        if not is_stable(by_name("MesaTripleCrownInterstage23OrangeRed").analog([], zs)[0]):
            unstable.append(("IS23", zs))
    for zs in (IS34_ZS, 0.5 * IS34_ZS, 2.0 * IS34_ZS):
        if not is_stable(by_name("MesaTripleCrownInterstage34OrangeRed").analog([], zs)[0]):
            unstable.append(("IS34", zs))
    checks.expect(not unstable, f"unstable settings: {unstable[:5]} ({len(unstable)} in all)")
    # Switch values outside 0 .. 1 read as one of the two positions, so the probe's filters stay stable.
    for name in TONESTACK_CHANNELS:
        for x in (1.5, -0.5, float("nan"), 1e30, float("-inf")):
            den = run(name, [0.5] * 6 + [x])["analogDenominator"]
            checks.expect(is_stable(den), f"{name}: presence status {x} is unstable")
    for x in (1.5, -0.5, float("nan"), 1e30):
        result = run("MesaTripleCrownLinearizedPowerAmp", [0.5, 0.5, x])
        checks.expect(is_stable(result["analogDenominator"]) and presence_leg([0.5, 0.5, x]) > 0.0,
                      f"power amp: switch {x}")
