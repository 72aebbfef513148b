"""Reference of the Uberschall model's stage filters: its own transcription of every coefficient table, the source
impedances computed from the driving stages, the clean tone stack's network as a nodal model, and the oracles of the
model's filters."""
import itertools
import json
import os

import numpy as np

from .common import StageFilterClass, analog_db, audio, db, expression, linear, run_default, run_stagefilter

# Source impedances from the stage formulas (ohms): plate resistance rp, amplification factor mu.
RP = 62500.0
MU = 94.08


def parallel(a, b):
    return a * b / (a + b)


ZS = {
    "UberschallInterstage12Clean": parallel(RP, 180e3),
    "UberschallInterstage12Lead": parallel(RP, 180e3),
    "UberschallInterstage23Lead": parallel(RP, 100e3),
    "UberschallInterstage34Lead": parallel(100e3, (MU + 1) * 1500.0 + RP),
    # Triode stage 2 has the same plate resistor as stage 1.
    "UberschallTonestackClean": parallel(RP, 180e3),
    # The cathode follower's output impedance at its cathode, as the follower stage computes it when built.
    "UberschallTonestackLead": 1680.3681298795307,
    # The power-amp filters keep a fixed resistance R2 in the place of a source impedance.
    "UberschallLinearizedPowerAmpClean": 70000.0,
    "UberschallLinearizedPowerAmpLead": 70000.0,
}

# Tables: (product of symbols, "1" for the constant, [cells of the listed powers of s]); empty cells are 0.
# columns a0, a1, a2, a3, a4, a5, a6
IS12_LEAD_DEN = [
    ("1", [3.78233333333333e5, 1.286206323413333e3, 4.6186495921408e-1, 2.094118608384e-6, 0, 0, 0]),
    ("Zs", [0, 8.14200913242009e-4, 2.76874159638878e-6, 9.94229853494106e-10, 4.50788741530802e-15, 0, 0]),
    ("Ga", [0, 2.06237091324201e-3, 7.01322246365278e-6, 2.51838421890057e-9, 1.141847882297523e-14, 0, 0]),
    ("Gb", [0, 9.96744757990868e-3, 8.99810368965811e-6, 2.040855649653082e-9, 9.11494835375283e-15, 0, 0]),
    ("Zs*Ga", [0, 0, 2.68686301369863e-12, 9.13684726808298e-15, 3.28095851653055e-18, 1.487602847051648e-23, 0]),
    ("Zs*Gb", [0, 0, 1.970366210045662e-11, 1.340958571936647e-14, 2.253010520107386e-18, 9.91735231367765e-24, 0]),
    ("Ga*Gb", [0, 0, 4.71831057625571e-11, 2.46956262658071e-14, 2.377796405992343e-18, 1.002644318912811e-23, 0]),
    ("Zs*Ga*Gb", [0, 0, 0, 6.10813525114155e-20, 3.08509235473877e-23, 2.6228622254429e-27, 1.090908754504542e-32]),
]
# columns b2, b3, b4, b5
IS12_LEAD_NUM = [
    ("Gb", [1.218044566210046e-6, 4.93595183650568e-10, 3.995813072407045e-17, 0]),
    ("Ga*Gb", [0, 1.33984902283105e-15, 5.42954702015624e-19, 4.39539437964775e-26]),
]
# columns a0, a1, a2, a3, a4, a5, a6, a7
IS12_CLEAN_DEN = [
    ("1", [8.60148877704918e16, 7.563274054168e14, 1.038568541898393e12, 4.34156860458136e7, 3.518611491384406, 0, 0, 0]),
    ("Zs", [1.72374524590164e11, 1.822501287877344e9, 4.311689347881855e6, 4.51165785245401e2, 1.14209365094248e-2, 9.24435200918267e-10, 0, 0]),
    ("B", [3.15972e11, 3.08234807790951e9, 6.02083970586817e6, 4.894696131743035e2, 9.5726049069811e-3, 7.7409452810457e-10, 0, 0]),
    ("Ga", [1.43597475409836e11, 1.27062507293895e9, 1.803950089206507e6, 1.686756012940958e2, 3.90168943865881e-3, 3.157154129087644e-10, 0, 0]),
    ("Gb", [1.43597475409836e11, 1.272080826649305e9, 1.85854041251023e6, 2.56864905756687e2, 7.59492509813265e-3, 1.503406728136973e-10, 0, 0]),
    ("Zs*B", [2.877704918032787e5, 3.05045342367213e3, 7.28130975063049, 9.48918553273213e-4, 3.75460960651394e-8, 4.10357334531588e-13, 3.30749480190134e-20, 0]),
    ("Zs*Ga", [2.877704918032787e5, 3.05855502632787e3, 7.36696731116072, 1.15156795262366e-3, 5.87508879716732e-8, 9.47141350474554e-13, 7.6523402462172e-20, 0]),
    ("Zs*Gb", [2.877704918032787e5, 3.061472368432787e3, 7.481559430144, 1.51511271523387e-3, 9.70901469794029e-8, 1.916775851939066e-12, 3.30749480190134e-20, 0]),
    ("B*Ga", [2.877704918032787e5, 3.06530410767213e3, 7.42618011029223, 1.231898019449017e-3, 6.05511678843316e-8, 8.602697651597e-13, 6.94573908399282e-20, 0]),
    ("B*Gb", [2.877704918032787e5, 3.07065175647213e3, 7.63186055006871, 1.74089055220095e-3, 1.021581223530671e-7, 1.671787373329546e-12, 3.30749480190134e-20, 0]),
    ("Ga*Gb", [0, 1.592846938360656e1, 2.105194871526054e-1, 3.20189358806356e-4, 2.78965422168566e-8, 6.01949958221755e-13, 7.06601162224378e-21, 0]),
    ("Zs*B*Ga", [0, 1.35252131147541e-5, 1.433713109125902e-7, 3.42221558279633e-10, 4.4599172003841e-14, 1.76466651506155e-18, 1.928679472298465e-23, 1.55452255689363e-30]),
    ("Zs*B*Gb", [0, 1.839556721311476e-5, 3.34810388759764e-7, 9.54377146582084e-10, 1.251260865675162e-13, 4.95413278709124e-18, 5.38974652940945e-23, 0]),
    ("Zs*Ga*Gb", [0, 3.192078032786886e-5, 4.78699590076105e-7, 1.306010439798852e-9, 1.96336384183508e-13, 9.51736969512318e-18, 1.439859303352306e-22, 1.55452255689363e-30]),
    ("B*Ga*Gb", [0, 3.192078032786886e-5, 4.79131021313954e-7, 1.313074592435313e-9, 2.06947942520961e-13, 9.7555645376854e-18, 1.324714718405831e-22, 1.55452255689363e-30]),
    ("Zs*B*Ga*Gb", [0, 0, 8.64591659016394e-16, 1.57360882717089e-17, 4.48557258893579e-20, 5.88092606867326e-24, 2.328442409932885e-28, 2.533180868822443e-33]),
]
# columns b0, b1, b2, b3, b4, b5, b6, b7
IS12_CLEAN_NUM = [
    ("Gb", [0, 3.367791590786885e6, 2.962617158280307e4, 4.07795259479844e1, 1.854741898474627e-3, 1.503406728136973e-10, 0, 0]),
    ("B*Gb", [2.877704918032787e5, 3.05045342367213e3, 7.28130975063049, 9.48918553273213e-4, 3.75460960651394e-8, 4.10357334531588e-13, 3.30749480190134e-20, 0]),
    ("Ga*Gb", [0, 0, 1.582862047669836e-4, 1.392430064391744e-6, 1.91663771955527e-9, 8.71728692283075e-14, 7.06601162224378e-21, 0]),
    ("B*Ga*Gb", [0, 1.35252131147541e-5, 1.433713109125902e-7, 3.42221558279633e-10, 4.4599172003841e-14, 1.76466651506155e-18, 1.928679472298465e-23, 1.55452255689363e-30]),
]
# columns b_1, b_2, b_3, b_4, b_5, b_6
TS_CLEAN_NUM = [
    ("Rq", [482.87400483080006, 0.0357179482228742, 6.145114824242722e-07, 1.1451985315985285e-13, 0, 0]),
    ("Rm*Rq", [0, 1.0623228106277602e-05, 7.344913046925123e-10, 1.1098318989231097e-14, 2.0651121061612807e-21, 0]),
    ("Rpr*Rq", [0, 1.0623228106277602e-06, 7.857948609032324e-11, 1.351925261333399e-15, 2.5194367695167626e-22, 0]),
    ("Rt1*Rq", [0, 1.0599908308e-07, 5.001928975419201e-12, 9.386873209824e-19, 0, 0]),
    ("Rt2*Rq", [4.81814014e-06, 1.6500775319597353e-07, 2.409737513963026e-10, 1.1005702978030315e-14, 2.0651121061612807e-21, 0]),
    ("Rm*Rpr*Rq", [0, 0, 2.3371101833810733e-14, 1.6158808703235275e-18, 2.4416301776308422e-23, 4.543246633554818e-30]),
    ("Rm*Rt1*Rq", [0, 0, 2.33197982776e-15, 1.100424374592224e-19, 2.0651121061612806e-26, 0]),
    ("Rm*Rt2*Rq", [0, 1.0599908308000001e-13, 3.3969725875354194e-15, 1.6006266590073543e-19, 3.003799427143681e-26, 0]),
    ("Rpr*Rt1*Rq", [0, 0, 2.3319798277600004e-16, 1.1004243745922241e-20, 2.0651121061612806e-27, 0]),
    ("Rpr*Rt2*Rq", [0, 1.0599908307999999e-14, 3.630170570311419e-16, 5.301422530718658e-19, 2.42125465516667e-23, 4.543246633554818e-30]),
    ("Rm*Rpr*Rt1*Rq", [0, 0, 0, 5.130355621072002e-24, 2.4209336241028943e-28, 4.543246633554819e-35]),
    ("Rm*Rpr*Rt2*Rq", [0, 0, 2.3319798277600005e-22, 7.473339692577924e-24, 3.5213786498161802e-28, 6.6083587397161e-35]),
]
TS_LEAD = [
    ("a_s[0]", 2.43658934e12, "(Bs + Mb + Tp + Va + Vp)"),
    ("", 2.3197e5, "Vp*(Bs + Mb + Tp + Va)"),
    ("a_s[1]", 2.43658934e12, "Cs*(Zs*Bs + Zs*Mb + Zs*Tp + Zs*Va + Zs*Vp + Bs*Ta + Bs*Va + Bs*Vp + Mb*Ta + Mb*Va + Mb*Vp + Ta*Tp + Ta*Va + Ta*Vp + Tp*Va + Tp*Vp)"),
    ("", 5.3074518359616e9, "(Bs + Mb + Tp + Va + Vp)"),
    ("", 2.3197e5, "Cs*Vp*(Zs*Bs + Zs*Mb + Zs*Tp + Zs*Va + Bs*Ta + Bs*Va + Mb*Ta + Mb*Va + Ta*Tp + Ta*Va + Tp*Va)"),
    ("", 1.61349996027216e5, "Mb*Vp"),
    ("", 1.6081489644e5, "(Zs*Bs + Zs*Mb + Zs*Tp + Zs*Va + Zs*Vp + Mb*Tp + Mb*Va)"),
    ("", 1.07745030547216e5, "Bs*Vp"),
    ("", 1.0720993096e5, "Bs*(Tp + Va)"),
    ("", 5.360496548e4, "Bs*Mb"),
    ("", 5.35099587216e2, "Vp*(Tp + Va)"),
    ("", 1.531002e-2, "Vp*(Zs*Bs + Zs*Mb + Zs*Tp + Zs*Va + Mb*Tp + Mb*Va)"),
    ("", 1.020668e-2, "Bs*Vp*(Tp + Va)"),
    ("", 5.10334e-3, "Bs*Mb*Vp"),
    ("a_s[2]", 5.3074518359616e9, "Cs*(Zs*Bs + Zs*Mb + Zs*Tp + Zs*Va + Zs*Vp + Bs*Ta + Bs*Va + Bs*Vp + Mb*Ta + Mb*Va + Mb*Vp + Ta*Tp + Ta*Va + Ta*Vp + Tp*Va + Tp*Vp)"),
    ("", 1.61349996027216e5, "Cs*Vp*(Zs*Tp + Mb*Ta)"),
    ("", 1.6081489644e5, "Cs*(Zs*Bs*Ta + Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Ta*Vp + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va + Mb*Tp*Vp)"),
    ("", 1.07745030547216e5, "Cs*Bs*Ta*Vp"),
    ("", 1.0720993096e5, "Cs*Bs*(Zs*Tp + Ta*Tp + Ta*Va + Tp*Va + Tp*Vp)"),
    ("", 5.4140065067216e4, "Zs*Cs*Bs*Vp"),
    ("", 5.360496548e4, "Cs*Bs*(Zs*Mb + Zs*Va + Mb*Ta + Mb*Va + Mb*Vp)"),
    ("", 1.2202319958048e3, "(Bs + Mb + Tp + Va + Vp)"),
    ("", 5.35099587216e2, "Cs*Vp*(Zs*Mb + Zs*Va + Bs*Va + Mb*Va + Ta*Tp + Ta*Va + Tp*Va)"),
    ("", 7.79241155518669e1, "Bs*Vp"),
    ("", 7.78590610283904e1, "Bs*(Tp + Va)"),
    ("", 7.78467354526752e1, "Bs*Mb"),
    ("", 1.02031250622048e-1, "Mb*Vp"),
    ("", 6.5054523476448e-2, "Vp*(Tp + Va)"),
    ("", 3.69767271456e-2, "(Zs*Bs + Zs*Mb + Zs*Tp + Zs*Va + Zs*Vp + Mb*Tp + Mb*Va)"),
    ("", 1.531002e-2, "Cs*Vp*(Zs*Bs*Ta + Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va)"),
    ("", 1.020668e-2, "Cs*Bs*Vp*(Zs*Tp + Ta*Tp + Ta*Va + Tp*Va)"),
    ("", 5.10334e-3, "Cs*Bs*Vp*(Zs*Mb + Zs*Va + Mb*Ta + Mb*Va)"),
    ("", 2.366685647198753e-3, "Bs*Mb*Vp"),
    ("", 2.360589830316257e-3, "Zs*Bs*Vp"),
    ("", 2.35861848112e-3, "Bs*(Zs*Mb + Zs*Tp + Zs*Va + Mb*Tp + Mb*Va)"),
    ("", 8.724282477504e-6, "Bs*Vp*(Tp + Va)"),
    ("", 1.971349196256e-6, "Vp*(Zs*Mb + Zs*Tp + Zs*Va + Mb*Tp + Mb*Va)"),
    ("", 2.2454696e-10, "Bs*Vp*(Zs*Mb + Zs*Tp + Zs*Va + Mb*Tp + Mb*Va)"),
    ("a_s[3]", 1.2202319958048e3, "Cs*(Zs*Bs + Zs*Mb + Zs*Tp + Zs*Va + Zs*Vp + Bs*Ta + Bs*Va + Bs*Vp + Mb*Ta + Mb*Va + Mb*Vp + Ta*Tp + Ta*Va + Ta*Vp + Tp*Va + Tp*Vp)"),
    ("", 7.79241155518669e1, "Cs*Bs*Ta*Vp"),
    ("", 7.79117899761517e1, "Zs*Cs*Bs*Vp"),
    ("", 7.78590610283904e1, "Cs*Bs*(Zs*Tp + Ta*Tp + Ta*Va + Tp*Va + Tp*Vp)"),
    ("", 7.78467354526752e1, "Cs*Bs*(Zs*Mb + Zs*Va + Mb*Ta + Mb*Va + Mb*Vp)"),
    ("", 1.02031250622048e-1, "Cs*Vp*(Zs*Tp + Mb*Ta)"),
    ("", 6.5054523476448e-2, "Cs*Vp*(Zs*Mb + Zs*Va + Bs*Va + Mb*Va + Ta*Tp + Ta*Va + Tp*Va)"),
    ("", 3.69767271456e-2, "Cs*(Zs*Bs*Ta + Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Ta*Vp + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va + Mb*Tp*Vp)"),
    ("", 2.367342763597504e-3, "Zs*Cs*Bs*Tp*Vp"),
    ("", 2.366685647198753e-3, "Cs*Bs*Mb*Ta*Vp"),
    ("", 2.360589830316257e-3, "Zs*Cs*Bs*Ta*Vp"),
    ("", 2.35861848112e-3, "Cs*Bs*(Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va + Mb*Tp*Vp)"),
    ("", 1.78967359384704e-5, "Bs*(Mb + Tp + Va + Vp)"),
    ("", 8.724282477504e-6, "Cs*Bs*Vp*(Ta*Tp + Ta*Va + Tp*Va)"),
    ("", 8.067166078752e-6, "Cs*Bs*Vp*(Zs*Mb + Zs*Va + Mb*Va)"),
    ("", 1.971349196256e-6, "Cs*Vp*(Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va)"),
    ("", 1.496458342456705e-9, "Bs*Mb*Vp"),
    ("", 9.54133010987904e-10, "Bs*Vp*(Tp + Va)"),
    ("", 5.423253314688e-10, "Bs*(Zs*Mb + Zs*Tp + Zs*Va + Zs*Vp + Mb*Tp + Mb*Va)"),
    ("", 2.2454696e-10, "Cs*Bs*Vp*(Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va)"),
    ("", 2.8913121545088e-14, "Bs*Vp*(Zs*Mb + Zs*Tp + Zs*Va + Mb*Tp + Mb*Va)"),
    ("a_s[4]", 1.78967359384704e-5, "Cs*Bs*(Zs*Mb + Zs*Tp + Zs*Va + Zs*Vp + Mb*Ta + Mb*Va + Mb*Vp + Ta*Tp + Ta*Va + Ta*Vp + Tp*Va + Tp*Vp)"),
    ("", 1.496458342456705e-9, "Cs*Bs*Vp*(Zs*Tp + Mb*Ta)"),
    ("", 9.54133010987904e-10, "Cs*Bs*Vp*(Zs*Mb + Zs*Va + Mb*Va + Ta*Tp + Ta*Va + Tp*Va)"),
    ("", 5.423253314688e-10, "Cs*Bs*(Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Ta*Vp + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va + Mb*Tp*Vp)"),
    ("", 2.8913121545088e-14, "Cs*Bs*Vp*(Zs*Mb*Ta + Zs*Mb*Tp + Zs*Ta*Tp + Zs*Ta*Va + Zs*Tp*Va + Mb*Ta*Tp + Mb*Ta*Va + Mb*Tp*Va)"),
    ("b_s[1]", 2.43658934e12, "Cs*Vp*(Bs + Mb + Tp)"),
    ("", 1.6081489644e5, "Mb*Vp"),
    ("", 1.0720993096e5, "Bs*Vp"),
    ("b_s[2]", 5.3074518359616e9, "Cs*Vp*(Bs + Mb + Tp)"),
    ("", 1.6081489644e5, "Cs*Mb*Vp*(Ta + Tp)"),
    ("", 1.0720993096e5, "Cs*Bs*Vp*(Ta + Tp)"),
    ("", 5.360496548e4, "Cs*Bs*Mb*Vp"),
    ("", 3.69767271456e-2, "Mb*Vp"),
    ("", 2.46511514304e-2, "Bs*Vp"),
    ("", 2.35861848112e-3, "Bs*Mb*Vp"),
    ("b_s[3]", 1.2202319958048e3, "Cs*Vp*(Bs + Mb + Tp)"),
    ("", 7.78590610283904e1, "Cs*Bs*Tp*Vp"),
    ("", 7.78467354526752e1, "Cs*Bs*Mb*Vp"),
    ("", 3.69767271456e-2, "Cs*Mb*Vp*(Ta + Tp)"),
    ("", 2.46511514304e-2, "Cs*Bs*Ta*Vp"),
    ("", 2.35861848112e-3, "Cs*Bs*Mb*Vp*(Ta + Tp)"),
    ("", 5.423253314688e-10, "Bs*Mb*Vp"),
    ("b_s[4]", 1.78967359384704e-5, "Cs*Bs*Vp*(Mb + Tp)"),
    ("", 5.423253314688e-10, "Cs*Bs*Mb*Vp*(Ta + Tp)"),
]
PA_CLEAN = [
    [7.964762922698407e28, 3.519272273448526e24, 4.551037526105012e22, 7.14096228892e16, -2.145872302133083e30, -1.834805586487016e24],
    [3.456537709053699e24, 2.566286016761802e23, 7.252245453628188e18, 1.465594942775645e17, -7.161014826365213e25, -6.909773778712331e24],
    [1.008625404077556e23, 1.50088488268901e19, 5.781050635234033e16, 23112808612529.98, -2.716700584386664e24, -2.173286521269959e20],
    [4.376020046559344e18, 2.247633089764669e16, 9181497884746.857, 13280046442.11307, -9.065844670949006e19, -5.978293433251654e17],
    [36260526894476.51, 232867564744.9502, 246074131.7182448, 1602801.37416186, -33232355896662.2, -221981847966.9378],
    [54826532.06296196, 369115.6012638347, 196.407814208831, 1.289235257879439, 1256243.708585082, 8459.043291739521],
    [0, 0.0001256243708585081, 0.0001285686920505045, 8.656420531903464e-07, 0, 2.944321191996285e-06],
    [0, 0, 0, 2.944321191996286e-16, 0, 0],
]
PA_LEAD = [
    [-9.791972183287735e33, -4.577891735699408e30, -5.595098472262002e27, -5.941804735580315e23, 2.63816036902903e35, 2.641924121125124e31],
    [-4.249507665957262e29, -3.171541336936512e28, -8.915994918809614e23, -1.811548863380431e22, 8.803834924457852e30, 8.503688700572278e29],
    [-1.240015804103647e28, -7.094017651402232e24, -7.107290896137709e21, -3.585304842090598e18, 3.339943299106155e29, 5.98801128638261e25],
    [-5.379929947105233e23, -2.972403117664474e21, -1.128784029869117e18, -1755841744119709.0, 1.114565489236992e25, 7.460336207623507e22],
    [-4.457911354651825e18, -2.983586101527067e16, -30252639986870.95, -200432045589.733, 4.085624489812031e18, 2.766010975107697e16],
    [-6740437626042.642, -46048461785.66184, -24146605.1404032, -162643.2714044002, -154444062796.132, -1055346741.118761],
    [0, -15.44440627961318, -15.80638455179162, -0.1079916288342458, 0, -0.3619782721784335],
    [0, 0, 0, -3.619782721784334e-11, 0, 0],
]
INPUT = [
    (378536205882.3529, 376652941176.4706),
    (1681849576.5992708, 1649244827.647059),
    (205036.91420029415, 1707.5514705882356),
    (0, 0),
]
IS23 = [
    (2.8852855e17, 0, 0),
    (2.569483404748e15, 6.98239091e9, 9.583794957e14),
    (4.3778533639476514e12, 1.5795930803021602e7, 2.1576674812511284e12),
    (2.9759701040859246e8, 1.1564607494985603e3, 1.2488025962301122e8),
    (9.866836155369603e1, 5.089277191680002e-4, 0),
]
IS34 = [
    (244329.900990099, 0, 0),
    (2549.293549642772, 0.0056195877227722775, 2526.371176237624),
    (0.11868719828283565, 3.05358576455604e-6, 0.00035705555643564355),
    (0, 1.1868719828283567e-10, 0),
]


def term_value(term, env):
    return 1.0 if term == "1" else float(eval(expression(term), {}, env))


def table_sum(rows, env, size, first=0):
    out = np.zeros(size)
    for term, cells in rows:
        value = term_value(term, env)
        for j, c in enumerate(cells):
            if c != 0:
                out[first + j] += c * value
    return out


def fixed_analog(rows, with_zs):
    """Rows (D, N) or (D: a, D: b, N); a cell with b is a + b Zs."""
    def analog(knobs, zs):
        if with_zs:
            den = np.array([a + b * zs if b != 0 else float(a) for a, b, _ in rows])
            num = np.array([float(n) for _, _, n in rows])
        else:
            den = np.array([float(d) for d, _ in rows])
            num = np.array([float(n) for _, n in rows])
        return den, num
    return analog


def is12_lead_legs(knobs):
    t = audio(knobs[0])
    return dict(Ga=500000.0 * (1.0 - t), Gb=t * 500000.0)


def is12_lead_analog(knobs, zs):
    env = dict(is12_lead_legs(knobs), Zs=zs)
    return table_sum(IS12_LEAD_DEN, env, 7), table_sum(IS12_LEAD_NUM, env, 7, first=2)


def is12_clean_legs(knobs):
    t0, t1 = audio(knobs[0]), audio(knobs[1])
    return dict(B=200000.0 * t0, Ga=(1.0 - t1) * 1000000.0, Gb=t1 * 1000000.0)


def is12_clean_analog(knobs, zs):
    env = dict(is12_clean_legs(knobs), Zs=zs)
    return table_sum(IS12_CLEAN_DEN, env, 8), table_sum(IS12_CLEAN_NUM, env, 8)


def ts_lead_quantities(knobs, zs):
    t0, t1, t2, t3, t4 = audio(knobs[0]), linear(knobs[1]), audio(knobs[2]), audio(knobs[3]), linear(knobs[4])
    bb, ma, mb = t0 * 1e6, (1 - t1) * 25000.0, 25000.0 * t1
    gt, gv = t2 * 500000.0, t3 * 500000.0
    return dict(Zs=zs, Bb=bb, Ma=ma, Mb=mb, Bs=bb + ma, Tp=gt * 270000.0 / (gt + 270000.0),
                Ta=500000.0 * (1 - t2), Vp=gv * 1e6 / (gv + 1e6), Va=(1 - t3) * 500000.0, Cs=t4 * 8.1e-10 + 2.7e-10)


def ts_lead_analog(knobs, zs):
    env = ts_lead_quantities(knobs, zs)
    den, num = np.zeros(6), np.zeros(6)
    for name, constant, code in ts_lead_rows():
        target = den if name.startswith("a") else num
        target[int(name[4])] += constant * float(eval(code, {}, env))
    return den, num


_ts_lead_rows = []


def ts_lead_rows():
    """The rows of TS_LEAD with their coefficient named on every row (an empty first cell continues the row above)
    and the products compiled."""
    if not _ts_lead_rows:
        current = None
        for name, constant, multiplies in TS_LEAD:
            current = name or current
            _ts_lead_rows.append((current, constant, compile(multiplies, "TS_LEAD", "eval")))
    return _ts_lead_rows


def pa_legs(knobs):
    t1 = audio(knobs[1])
    t0 = linear(knobs[0])
    h = (1.0 - t0) * 2500.0
    return dict(R1=220000.0 * t1, h=h, Rp=h * 4700.0 / (h + 4700.0))


def pa_analog(rows):
    def analog(knobs, r2):
        q = pa_legs(knobs)
        r1, rp = q["R1"], q["Rp"]
        den = np.array([al * (r1 + r2) + be * rp * (r1 + r2) + ga * r1 * r2 + de * r1 * r2 * rp
                        for al, be, ga, de, _, _ in rows])
        num = np.array([r1 * (ep + ze * rp) for _, _, _, _, ep, ze in rows])
        return den, num
    return analog


# Clean tone stack: the given numerator and a0; a1 .. a6 from the network of the generator under
# tools/tonestackuberschall. The generator's full polynomials of that network are checked against a nodal model of
# the same network typed here; the filter's function is the given numerator and a0 with the generator's a1 .. a6.
TS_CLEAN_A0 = ("Rq*(0.053388910000000005*(Rt2 + Rv1) + 78771.91 + 25092.7877 + 11745.560200000002 + 38.07450000000001"
               " + 5.412000000000001 + 24.6 + 0.054119999999999994 + 11.562000000000001) + 78851.61262000001*(Rt2 + Rv1)"
               " + 54352617900.00001 + 37460231.4 + 17534576.4")
TS_CLEAN_A0_CODE = compile(TS_CLEAN_A0, "TS_CLEAN_A0", "eval")
TS_CLEAN_LEGS = ["Zs", "Rm", "Rpr", "Rt1", "Rt2", "Rv1", "Rq"]


def ts_clean_legs(knobs, zs):
    t0, t1, t2, t3 = linear(knobs[0]), audio(knobs[1]), audio(knobs[2]), audio(knobs[3])
    rv2 = 1000000.0 * t3
    return dict(Zs=zs, Rm=25000.0 * t0, Rpr=220000.0 * t2 + 22000.0, Rt1=220000.0 * (1 - t1), Rt2=220000.0 * t1,
                Rv1=1000000.0 * (1 - t3), Rq=rv2 * 1000000.0 / (rv2 + 1000000.0))


GENERATED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "tonestackuberschall",
                         "network_polynomials.json")
_generated = None


def generated_polynomials():
    global _generated
    if _generated is None:
        with open(GENERATED) as f:
            data = json.load(f)
        _generated = {key: (np.array([e for e, _ in terms], float), np.array([float(c) for _, c in terms]))
                      for key, terms in data["coefficients"].items()}
    return _generated


def generated_value(key, q):
    polys = generated_polynomials()
    if key not in polys:
        return 0.0
    exps, constants = polys[key]
    values = np.array([q[n] for n in TS_CLEAN_LEGS])
    return float(np.sum(constants * np.prod(np.power(values, exps), axis=1)))


def ts_clean_analog(knobs, zs):
    q = ts_clean_legs(knobs, zs)
    num = table_sum(TS_CLEAN_NUM, q, 7, first=1)
    den = np.array([float(eval(TS_CLEAN_A0_CODE, {}, q))] + [generated_value(f"a{k}", q) for k in range(1, 7)])
    return den, num


def ts_clean_nodal(knobs, zs, s):
    """H(s) of the clean tone stack's network from its nodal admittance matrix (numpy solve), elements typed by
    hand: P driven through Zs, output at V."""
    q = ts_clean_legs(knobs, zs)
    rv = 78851.61262 / 0.05338891
    nodes = ["P", "X", "N", "Mt", "Tt", "W", "Pr", "V", "Z0", "Z1"]
    index = {n: i for i, n in enumerate(nodes)}
    out = []
    for sv in np.atleast_1d(s):
        elements = [("G", "P", 1 / q["Zs"]), ("P", "X", 1 / 93000.0), ("X", "N", sv * 21e-9), ("X", "Mt", sv * 21e-9),
                    ("Mt", "G", 1 / q["Rm"]), ("X", "Z1", 1 / 190000.0), ("Z1", "G", sv * 222e-12),
                    ("P", "Tt", sv * 144e-12), ("Tt", "W", 1 / q["Rt1"]), ("W", "N", 1 / q["Rt2"]),
                    ("N", "G", 1 / 690000.0), ("W", "Pr", sv * 2e-9), ("Pr", "G", 1 / q["Rpr"]),
                    ("W", "V", 1 / q["Rv1"]), ("V", "G", 1 / q["Rq"]), ("V", "G", 1 / rv), ("V", "Z0", 1 / 6200.0),
                    ("Z0", "G", sv * 32e-12)]
        Y = np.zeros((10, 10), complex)
        for a, b, y in elements:
            for x, z in ((a, b), (b, a)):
                if x in index:
                    Y[index[x], index[x]] += y
                    if z in index:
                        Y[index[x], index[z]] -= y
        current = np.zeros(10, complex)
        current[index["P"]] = 1 / q["Zs"]
        out.append(np.linalg.solve(Y, current)[index["V"]])
    return np.array(out)


def ts_clean_generated_response(knobs, zs, s):
    """H(s) from the generator's full numerator and denominator of the network."""
    q = ts_clean_legs(knobs, zs)
    pv = np.polynomial.polynomial.polyval
    den = [generated_value(f"a{k}", q) for k in range(7)]
    num = [generated_value(f"b{k}", q) for k in range(7)]
    return pv(s, num) / pv(s, den)


CLASSES = [
    StageFilterClass("UberschallInputFilter", 0, None, fixed_analog(INPUT, False), structural_zero=((3,), (3,))),
    StageFilterClass("UberschallInterstage12Clean", 2, ZS["UberschallInterstage12Clean"], is12_clean_analog,
                     via="direct"),
    StageFilterClass("UberschallInterstage12Lead", 1, ZS["UberschallInterstage12Lead"], is12_lead_analog,
                     structural_zero=((), (0, 1, 6))),
    StageFilterClass("UberschallInterstage23Lead", 0, ZS["UberschallInterstage23Lead"], fixed_analog(IS23, True),
                     structural_zero=((), (0, 4))),
    StageFilterClass("UberschallInterstage34Lead", 0, ZS["UberschallInterstage34Lead"], fixed_analog(IS34, True),
                     structural_zero=((), (0, 3))),
    StageFilterClass("UberschallTonestackClean", 4, ZS["UberschallTonestackClean"], ts_clean_analog,
                     structural_zero=((), (0,))),
    StageFilterClass("UberschallTonestackLead", 5, ZS["UberschallTonestackLead"], ts_lead_analog,
                     structural_zero=((5,), (0, 5))),
    StageFilterClass("UberschallLinearizedPowerAmpClean", 2, ZS["UberschallLinearizedPowerAmpClean"],
                     pa_analog(PA_CLEAN), structural_zero=((), (7,))),
    StageFilterClass("UberschallLinearizedPowerAmpLead", 2, ZS["UberschallLinearizedPowerAmpLead"],
                     pa_analog(PA_LEAD), structural_zero=((), (7,))),
]


def by_name(name):
    return next(c for c in CLASSES if c.name == name)


def knob_grid(count, values=(0.0, 0.25, 0.5, 0.75, 1.0)):
    return [list(k) for k in itertools.product(values, repeat=count)]


def oracles(checks, probe, stage_filter, folder):
    """The model's figures that hold whatever the transcription: printed responses, structure, gains, stability and
    the clean tone stack's network."""
    # The probe's default source impedances (and R2) are those of the stage formulas.
    for cls in CLASSES:
        if cls.zs is not None:
            default = run_default(probe, cls)
            checks.expect(abs(default["zs"] - ZS[cls.name]) <= 1e-12 * ZS[cls.name], f"{cls.name}: default Zs")
            got = stage_filter(probe, cls, 48000.0, [0.5] * cls.knobs, cls.zs)
            checks.expect(default["analogDenominator"] == got["analogDenominator"], f"{cls.name}: default Zs used")

    # Input filter: about -2, -12 and -24 dB at 1, 5 and 20 kHz, near 0 dB at DC; no source impedance.
    inp = by_name("UberschallInputFilter")
    got = stage_filter(probe, inp, 48000.0, [], None)
    d = analog_db(got, [1000.0, 5000.0, 20000.0])
    checks.expect(np.all(np.abs(d - [-2.02, -12.10, -23.82]) <= 0.005 + 1e-9), f"input filter: {d} dB")
    dc = db(got["analogNumerator"][0] / got["analogDenominator"][0])
    checks.expect(abs(dc) < 0.05, f"input filter: {dc:.3f} dB at DC")
    refused = run_stagefilter(probe, "--class", inp.name, "--rate", "48000", "--zs", "1000", expect_ok=False)
    checks.expect(refused.returncode != 0, "input filter: takes no source impedance")

    # The two fixed interstage filters block DC; their numerators do not depend on Zs.
    for name in ("UberschallInterstage23Lead", "UberschallInterstage34Lead"):
        cls = by_name(name)
        got = stage_filter(probe, cls, 48000.0, [], cls.zs)
        checks.expect(got["analogNumerator"][0] == 0.0 and got["analogNumerator"][1] > 0.0, f"{name}: blocks DC")
        for zs in (1000.0, 200000.0):
            other = stage_filter(probe, cls, 48000.0, [], zs)
            checks.expect(other["analogNumerator"] == got["analogNumerator"], f"{name}: numerator with Zs {zs}")

    # Lead first interstage: a0 is the same constant for every knob value and Zs.
    lead = by_name("UberschallInterstage12Lead")
    for zs in (lead.zs, 1000.0, 200000.0):
        for x in (0.0, 0.0269, 0.25, 0.5, 0.75, 0.9991, 1.0, float("nan")):
            got = stage_filter(probe, lead, 48000.0, [x], zs)
            checks.expect(got["analogDenominator"][0] == 3.78233333333333e5, f"lead first interstage: a0 at {x}")

    # Power amps: negative gain b0 / a0 for every knob setting.
    for name in ("UberschallLinearizedPowerAmpClean", "UberschallLinearizedPowerAmpLead"):
        cls = by_name(name)
        for knobs in knob_grid(2, (0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0)):
            den, num = cls.analog(knobs, cls.zs)
            checks.expect(num[0] / den[0] < 0.0, f"{name} {knobs}: gain b0/a0 not negative")
        for knobs in ([0.0, 0.5], [1.0, 0.5], [0.5, 0.0], [0.5, 1.0]):
            got = stage_filter(probe, cls, 48000.0, knobs, cls.zs)
            checks.expect(got["analogNumerator"][0] / got["analogDenominator"][0] < 0.0, f"{name} {knobs}: gain")

    # The clean first interstage table: the numerator row B Gb is the denominator row Zs B, and the numerator row
    # B Ga Gb the denominator row Zs B Ga.
    den_rows, num_rows = dict(IS12_CLEAN_DEN), dict(IS12_CLEAN_NUM)
    checks.expect(num_rows["B*Gb"] == den_rows["Zs*B"], "clean first interstage: row B Gb = row Zs B")
    checks.expect(num_rows["B*Ga*Gb"] == den_rows["Zs*B*Ga"], "clean first interstage: row B Ga Gb = row Zs B Ga")

    # Stability: every analog denominator has its roots in the left half-plane on the knob grid, for the model's
    # Zs (or R2), half and twice it.
    for cls in CLASSES:
        if not cls.knobs:
            continue
        unstable = 0
        for zs in (cls.zs * 0.5, cls.zs, cls.zs * 2.0):
            for knobs in knob_grid(cls.knobs):
                den, _ = cls.analog(knobs, zs)
                top = max(k for k in range(len(den)) if den[k] != 0.0)
                unstable += int(np.any(np.roots(den[: top + 1][::-1]).real >= 0))
        checks.expect(unstable == 0, f"{cls.name}: {unstable} unstable settings of the knob grid")

    # The clean tone stack's network: the generator's full polynomials against the nodal model of the same network.
    rng = np.random.default_rng(5951)
    settings = [[0.5] * 4, [0.0] * 4, [1.0] * 4] + [list(rng.uniform(0.0, 1.0, 4)) for _ in range(30)]
    for k in range(4):
        for v in (0.0, 0.0269, 0.25, 0.75, 0.9991, 1.0, float("nan")):
            knobs = [0.5] * 4
            knobs[k] = v
            settings.append(knobs)
    s_values = np.concatenate([2j * np.pi * np.geomspace(10.0, 100000.0, 20), -np.array([10.0, 300.0, 5e3, 8e4, 1e6])])
    for zs in (ZS["UberschallTonestackClean"], 1000.0, 200000.0):
        worst = 0.0
        for knobs in settings:
            h_generated = ts_clean_generated_response(knobs, zs, s_values)
            h_nodal = ts_clean_nodal(knobs, zs, s_values)
            worst = max(worst, np.max(np.abs(h_generated - h_nodal) / np.abs(h_nodal)))
        checks.expect(worst <= 1e-9, f"clean tone stack network Zs {zs}: generator vs nodal model {worst:.2e}")
        # The network's a0 is the given one.
        for knobs in settings[:10]:
            q = ts_clean_legs(knobs, zs)
            given = float(eval(TS_CLEAN_A0_CODE, {}, q))
            checks.expect(abs(generated_value("a0", q) - given) <= 1e-12 * given, f"clean tone stack a0 {knobs}")
