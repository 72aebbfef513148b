/*
 * Holds the fixed table of the processor's parameters and registers it on a prototype. A row has
 * no index field: its position in the array is its parameter index, and the numbers at the line
 * ends are only notes for the reader. parameterRegistry() exposes the table for reading, while
 * registerParameterRegistry() walks it from the first row to the last and gives every parameter
 * the same descriptor. The tables in ParameterBindings.cpp refer to the same positions by number,
 * so the order of the rows is a contract between the two files and not a matter of layout.
 */
#include "Parameters/ParameterRegistry.h"

#include "vantor_components/parameters/ParameterDescriptor.h"

namespace
{

// Chain B (125-211) repeats chain A's amplifiers (38-124) with the chain letter after the amplifier number.
// Identifiers and display names are separate texts on purpose: several display names count channels or name
// controls differently from the identifier they show.
constexpr std::array<ParameterRegistryEntry, TessivarParameter::count> registryRows = { {
    { "Input Level", "Unused", 0.5f, 1 },                           // 0
    { "Tuner Status", "Unused", 0.5f, 1 },                          // 1
    { "Noise Gate Status", "Unused", 1.0f, 1 },                     // 2
    { "Noise Gate Threshold", "Gate", 0.0f, 1 },                    // 3
    { "Stomps Status", "Stomp Boxes Status", 1.0f, 1 },             // 4
    { "Delay Status", "Delay Status", 0.0f, 1 },                    // 5
    { "Delay Delay Time", "Delay Time", 0.5f, 1 },                  // 6
    { "Delay Delay Tempo", "Delay Tempo", 0.5f, 1 },                // 7
    { "Delay BPM Sync", "Delay BPM Sync", 1.0f, 1 },                // 8
    { "Delay Feedback", "Delay Feedback", 0.5f, 1 },                // 9
    { "Delay Mix", "Delay Wet", 0.5f, 1 },                          // 10
    { "Delay HPF", "Delay Hi Pass", 0.0f, 1 },                      // 11
    { "Delay LPF", "Delay Lo Pass", 1.0f, 1 },                      // 12
    { "Delay Mod Rate", "Delay Modulation Rate", 0.5f, 1 },         // 13
    { "Delay Mod Depth", "Delay Modulation Depth", 0.0f, 1 },       // 14
    { "Delay Position", "Delay Position", 1.0f, 1 },                // 15
    { "Reverb Status", "Reverb Status", 0.0f, 1 },                  // 16
    { "Reverb Wet Level", "Reverb Wet", 0.5f, 1 },                  // 17
    { "Reverb Pre Delay", "Reverb Delay", 0.0f, 1 },                // 18
    { "Reverb Time", "Reverb Length", 0.5f, 1 },                    // 19
    { "Reverb HPF", "Reverb Hi Pass", 0.0f, 1 },                    // 20
    { "Reverb LPF", "Reverb Lo Pass", 1.0f, 1 },                    // 21
    { "Reverb Mod Rate", "Reverb Modulation Rate", 0.5f, 1 },       // 22
    { "Reverb Mod Depth", "Reverb Modulation Depth", 0.0f, 1 },     // 23
    { "Reverb Position", "Reverb Position", 1.0f, 1 },              // 24
    { "OD Status", "Distortion Status", 0.0f, 1 },                  // 25
    { "OD Model", "Unused", 0.0f, 1 },                              // 26
    { "Amp A Status", "Amp A Status", 1.0f, 1 },                    // 27
    { "Amp A Model", "Amp A Model", 0.0f, 1 },                      // 28
    { "Amp B Status", "Amp B Status", 1.0f, 1 },                    // 29
    { "Amp B Model", "Amp B Model", 0.3f, 1 },                      // 30
    { "OD1 Drive", "Distortion Gain", 0.0f, 1 },                    // 31
    { "OD1 Tone", "Distortion Tone", 0.5f, 1 },                     // 32
    { "OD1 Level", "Distortion Vol", 0.5f, 1 },                     // 33
    { "OD1 Mode", "Distortion Mode", 0.0f, 1 },                     // 34
    { "OD1 Clipping", "Distortion Clipping", 0.0f, 1 },             // 35
    { "OD1 More Gain", "Distortion +Gain", 0.5f, 1 },               // 36
    { "OD1 Bass", "Distortion Low Boost", 0.0f, 1 },                // 37
    { "Amp 1A Status", "Unused", 1.0f, 1 },                         // 38
    { "Amp 1A Gain", "Amp 1A Pre", 0.5f, 1 },                       // 39
    { "Amp 1A Bass", "Amp 1A Low", 0.5f, 1 },                       // 40
    { "Amp 1A Mids", "Amp 1A Mid", 0.5f, 1 },                       // 41
    { "Amp 1A Treble", "Amp 1A High", 0.5f, 1 },                    // 42
    { "Amp 1A Focus", "Amp 1A Focus", 0.5f, 1 },                    // 43
    { "Amp 1A Resonance", "Amp 1A Resonance", 0.5f, 1 },            // 44
    { "Amp 1A Presence", "Amp 1A Presence", 0.5f, 1 },              // 45
    { "Amp 1A Volume", "Amp 1A Post", 0.5f, 1 },                    // 46
    { "Amp 1A PT Type", "Amp 1A Power Tube", 0.5f, 1 },             // 47
    { "Amp 2A Status", "Unused", 1.0f, 1 },                         // 48
    { "Amp 2A Gain", "Amp 2A Gain", 0.5f, 1 },                      // 49
    { "Amp 2A Bass", "Amp 2A Bass", 0.5f, 1 },                      // 50
    { "Amp 2A Mids", "Amp 2A Middle", 0.5f, 1 },                    // 51
    { "Amp 2A Treble", "Amp 2A Treble", 0.5f, 1 },                  // 52
    { "Amp 2A Focus", "Amp 2A Focus", 0.5f, 1 },                    // 53
    { "Amp 2A Presence", "Amp 2A Presence", 0.5f, 1 },              // 54
    { "Amp 2A Volume", "Amp 2A Volume", 0.5f, 1 },                  // 55
    { "Amp 2A PT Type", "Amp 2A Power Tube", 0.0f, 1 },             // 56
    { "Amp 3A Status", "Unused", 1.0f, 1 },                         // 57
    { "Amp 3A Channel", "Amp 3A Channel", 0.0f, 1 },                // 58
    { "Amp 3A Ch2 Mode", "Amp 3A Ch1 Mode", 0.0f, 1 },              // 59
    { "Amp 3A Ch2 Gain", "Amp 3A Ch1 Gain", 0.5f, 1 },              // 60
    { "Amp 3A Ch2 Bass", "Amp 3A Ch1 Bass", 0.5f, 1 },              // 61
    { "Amp 3A Ch2 Mids", "Amp 3A Ch1 Mid", 0.5f, 1 },               // 62
    { "Amp 3A Ch2 Treble", "Amp 3A Ch1 Treble", 0.5f, 1 },          // 63
    { "Amp 3A Ch2 Presence", "Amp 3A Ch1 Presence", 0.5f, 1 },      // 64
    { "Amp 3A Ch2 Volume", "Amp 3A Ch1 Master", 0.5f, 1 },          // 65
    { "Amp 3A Ch3 Mode", "Amp 3A Ch2 Mode", 0.0f, 1 },              // 66
    { "Amp 3A Ch3 Gain", "Amp 3A Ch2 Gain", 0.5f, 1 },              // 67
    { "Amp 3A Ch3 Bass", "Amp 3A Ch2 Bass", 0.5f, 1 },              // 68
    { "Amp 3A Ch3 Mids", "Amp 3A Ch2 Mid", 0.5f, 1 },               // 69
    { "Amp 3A Ch3 Treble", "Amp 3A Ch2 Treble", 0.5f, 1 },          // 70
    { "Amp 3A Ch3 Presence", "Amp 3A Ch2 Presence", 0.5f, 1 },      // 71
    { "Amp 3A Ch3 Volume", "Amp 3A Ch2 Master", 0.5f, 1 },          // 72
    { "Amp 3A Master Volume", "Amp 3A Output", 0.5f, 1 },           // 73
    { "Amp 3A PT Type", "Amp 3A Power Tube", 0.5f, 1 },             // 74
    { "Amp 4A Status", "Unused", 1.0f, 1 },                         // 75
    { "Amp 4A Channel", "Amp 4A Channel", 0.0f, 1 },                // 76
    { "Amp 4A Ch2 Gain", "Amp 4A Rhythm Gain", 0.5f, 1 },           // 77
    { "Amp 4A Ch2 Bass", "Amp 4A Rhythm Bass", 0.5f, 1 },           // 78
    { "Amp 4A Ch2 Mids", "Amp 4A Rhythm Middle", 0.5f, 1 },         // 79
    { "Amp 4A Ch2 Treble", "Amp 4A Rhythm Treble", 0.5f, 1 },       // 80
    { "Amp 4A Ch2 Volume", "Amp 4A Rhythm Volume", 0.5f, 1 },       // 81
    { "Amp 4A Ch3 Gain", "Amp 4A Lead Gain", 0.5f, 1 },             // 82
    { "Amp 4A Ch3 Bass", "Amp 4A Lead Bass", 0.5f, 1 },             // 83
    { "Amp 4A Ch3 Mids", "Amp 4A Lead Middle", 0.5f, 1 },           // 84
    { "Amp 4A Ch3 Treble", "Amp 4A Lead Treble", 0.5f, 1 },         // 85
    { "Amp 4A Ch3 Volume", "Amp 4A Lead Volume", 0.5f, 1 },         // 86
    { "Amp 4A Deep", "Amp 4A Deep", 0.5f, 1 },                      // 87
    { "Amp 4A Presence", "Amp 4A Presence", 0.5f, 1 },              // 88
    { "Amp 4A Master Volume", "Amp 4A Volume", 0.5f, 1 },           // 89
    { "Amp 4A PT Type", "Amp 4A Power Tube", 1.0f, 1 },             // 90
    { "Amp 5A Status", "Unused", 1.0f, 1 },                         // 91
    { "Amp 5A Mode", "Amp 5A Input Mode", 0.0f, 1 },                // 92
    { "Amp 5A Gain", "Amp 5A Volume", 0.5f, 1 },                    // 93
    { "Amp 5A Ultra Low", "Amp 5A Ultra Low", 0.0f, 1 },            // 94
    { "Amp 5A Ultra High", "Amp 5A Ultra High", 0.0f, 1 },          // 95
    { "Amp 5A Bass", "Amp 5A Bass", 0.5f, 1 },                      // 96
    { "Amp 5A Mids", "Amp 5A Midrange", 0.5f, 1 },                  // 97
    { "Amp 5A Midrange", "Amp 5A Midrange Mode", 0.5f, 1 },         // 98
    { "Amp 5A Treble", "Amp 5A Treble", 0.5f, 1 },                  // 99
    { "Amp 5A Volume", "Amp 5A Master V", 0.5f, 1 },                // 100
    { "Amp 5A PT Type", "Unused", 0.5f, 1 },                        // 101
    { "Amp 6A Status", "Unused", 1.0f, 1 },                         // 102
    { "Amp 6A Channel", "Amp 6A Channel", 1.0f, 1 },                // 103
    { "Amp 6A Boost Status", "Amp 6A OD Status", 1.0f, 1 },         // 104
    { "Amp 6A Boost Gain", "Amp 6A OD Drive", 0.0f, 1 },            // 105
    { "Amp 6A Boost Tone", "Amp 6A OD Tone", 0.5f, 1 },             // 106
    { "Amp 6A Boost Volume", "Amp 6A OD Level", 0.5f, 1 },          // 107
    { "Amp 6A Clean Mode", "Amp 6A Ch1 Bright", 0.5f, 1 },          // 108
    { "Amp 6A Clean Gain", "Amp 6A Ch1 Gain", 0.5f, 1 },            // 109
    { "Amp 6A Clean Bass", "Amp 6A Ch1 Bass", 0.5f, 1 },            // 110
    { "Amp 6A Clean Mid", "Amp 6A Ch1 Mids", 0.5f, 1 },             // 111
    { "Amp 6A Clean Treble", "Amp 6A Ch1 Treble", 0.5f, 1 },        // 112
    { "Amp 6A Clean Volume", "Amp 6A Ch1 Volume", 0.5f, 1 },        // 113
    { "Amp 6A Lead Mode", "Amp 6A Ch2 Mode", 1.0f, 1 },             // 114
    { "Amp 6A Lead Gain", "Amp 6A Ch2 Gain", 0.5f, 1 },             // 115
    { "Amp 6A Lead Bass", "Amp 6A Ch2 Bass", 0.5f, 1 },             // 116
    { "Amp 6A Lead Mid", "Amp 6A Ch2 Mids", 0.5f, 1 },              // 117
    { "Amp 6A Lead Treble", "Amp 6A Ch2 Treble", 0.5f, 1 },         // 118
    { "Amp 6A Lead Volume", "Amp 6A Ch2 Volume", 0.5f, 1 },         // 119
    { "Amp 6A Lead Mid Shift", "Amp 6A Ch2 Mid Shift", 0.0f, 1 },   // 120
    { "Amp 6A Master", "Amp 6A Master", 0.5f, 1 },                  // 121
    { "Amp 6A Presence", "Amp 6A Presence", 0.5f, 1 },              // 122
    { "Amp 6A Depth", "Amp 6A Depth", 0.5f, 1 },                    // 123
    { "Amp 6A Feedback", "Amp 6A Shape", 0.0f, 1 },                 // 124
    { "Amp 1B Status", "Unused", 1.0f, 1 },                         // 125
    { "Amp 1B Gain", "Amp 1B Pre", 0.5f, 1 },                       // 126
    { "Amp 1B Bass", "Amp 1B Low", 0.5f, 1 },                       // 127
    { "Amp 1B Mids", "Amp 1B Mid", 0.5f, 1 },                       // 128
    { "Amp 1B Treble", "Amp 1B High", 0.5f, 1 },                    // 129
    { "Amp 1B Focus", "Amp 1B Focus", 0.5f, 1 },                    // 130
    { "Amp 1B Resonance", "Amp 1B Resonance", 0.5f, 1 },            // 131
    { "Amp 1B Presence", "Amp 1B Presence", 0.5f, 1 },              // 132
    { "Amp 1B Volume", "Amp 1B Post", 0.5f, 1 },                    // 133
    { "Amp 1B PT Type", "Amp 1B Power Tube", 0.5f, 1 },             // 134
    { "Amp 2B Status", "Unused", 1.0f, 1 },                         // 135
    { "Amp 2B Gain", "Amp 2B Gain", 0.5f, 1 },                      // 136
    { "Amp 2B Bass", "Amp 2B Bass", 0.5f, 1 },                      // 137
    { "Amp 2B Mids", "Amp 2B Middle", 0.5f, 1 },                    // 138
    { "Amp 2B Treble", "Amp 2B Treble", 0.5f, 1 },                  // 139
    { "Amp 2B Focus", "Amp 2B Focus", 0.5f, 1 },                    // 140
    { "Amp 2B Presence", "Amp 2B Presence", 0.5f, 1 },              // 141
    { "Amp 2B Volume", "Amp 2B Volume", 0.5f, 1 },                  // 142
    { "Amp 2B PT Type", "Amp 2B Power Tube", 0.0f, 1 },             // 143
    { "Amp 3B Status", "Unused", 1.0f, 1 },                         // 144
    { "Amp 3B Channel", "Amp 3B Channel", 0.0f, 1 },                // 145
    { "Amp 3B Ch2 Mode", "Amp 3B Ch1 Mode", 0.0f, 1 },              // 146
    { "Amp 3B Ch2 Gain", "Amp 3B Ch1 Gain", 0.5f, 1 },              // 147
    { "Amp 3B Ch2 Bass", "Amp 3B Ch1 Bass", 0.5f, 1 },              // 148
    { "Amp 3B Ch2 Mids", "Amp 3B Ch1 Mid", 0.5f, 1 },               // 149
    { "Amp 3B Ch2 Treble", "Amp 3B Ch1 Treble", 0.5f, 1 },          // 150
    { "Amp 3B Ch2 Presence", "Amp 3B Ch1 Presence", 0.5f, 1 },      // 151
    { "Amp 3B Ch2 Volume", "Amp 3B Ch1 Master", 0.5f, 1 },          // 152
    { "Amp 3B Ch3 Mode", "Amp 3B Ch2 Mode", 0.0f, 1 },              // 153
    { "Amp 3B Ch3 Gain", "Amp 3B Ch2 Gain", 0.5f, 1 },              // 154
    { "Amp 3B Ch3 Bass", "Amp 3B Ch2 Bass", 0.5f, 1 },              // 155
    { "Amp 3B Ch3 Mids", "Amp 3B Ch2 Mid", 0.5f, 1 },               // 156
    { "Amp 3B Ch3 Treble", "Amp 3B Ch2 Treble", 0.5f, 1 },          // 157
    { "Amp 3B Ch3 Presence", "Amp 3B Ch2 Presence", 0.5f, 1 },      // 158
    { "Amp 3B Ch3 Volume", "Amp 3B Ch2 Master", 0.5f, 1 },          // 159
    { "Amp 3B Master Volume", "Amp 3B Output", 0.5f, 1 },           // 160
    { "Amp 3B PT Type", "Amp 3B Power Tube", 0.5f, 1 },             // 161
    { "Amp 4B Status", "Unused", 1.0f, 1 },                         // 162
    { "Amp 4B Channel", "Amp 4B Channel", 0.0f, 1 },                // 163
    { "Amp 4B Ch2 Gain", "Amp 4B Rhythm Gain", 0.5f, 1 },           // 164
    { "Amp 4B Ch2 Bass", "Amp 4B Rhythm Bass", 0.5f, 1 },           // 165
    { "Amp 4B Ch2 Mids", "Amp 4B Rhythm Middle", 0.5f, 1 },         // 166
    { "Amp 4B Ch2 Treble", "Amp 4B Rhythm Treble", 0.5f, 1 },       // 167
    { "Amp 4B Ch2 Volume", "Amp 4B Rhythm Volume", 0.5f, 1 },       // 168
    { "Amp 4B Ch3 Gain", "Amp 4B Lead Gain", 0.5f, 1 },             // 169
    { "Amp 4B Ch3 Bass", "Amp 4B Lead Bass", 0.5f, 1 },             // 170
    { "Amp 4B Ch3 Mids", "Amp 4B Lead Middle", 0.5f, 1 },           // 171
    { "Amp 4B Ch3 Treble", "Amp 4B Lead Treble", 0.5f, 1 },         // 172
    { "Amp 4B Ch3 Volume", "Amp 4B Lead Volume", 0.5f, 1 },         // 173
    { "Amp 4B Deep", "Amp 4B Deep", 0.5f, 1 },                      // 174
    { "Amp 4B Presence", "Amp 4B Presence", 0.5f, 1 },              // 175
    { "Amp 4B Master Volume", "Amp 4B Volume", 0.5f, 1 },           // 176
    { "Amp 4B PT Type", "Amp 4B Power Tube", 1.0f, 1 },             // 177
    { "Amp 5B Status", "Unused", 1.0f, 1 },                         // 178
    { "Amp 5B Mode", "Amp 5B Input Mode", 0.0f, 1 },                // 179
    { "Amp 5B Gain", "Amp 5B Volume", 0.5f, 1 },                    // 180
    { "Amp 5B Ultra Low", "Amp 5B Ultra Low", 0.0f, 1 },            // 181
    { "Amp 5B Ultra High", "Amp 5B Ultra High", 0.0f, 1 },          // 182
    { "Amp 5B Bass", "Amp 5B Bass", 0.5f, 1 },                      // 183
    { "Amp 5B Mids", "Amp 5B Midrange", 0.5f, 1 },                  // 184
    { "Amp 5B Midrange", "Amp 5B Midrange Mode", 0.5f, 1 },         // 185
    { "Amp 5B Treble", "Amp 5B Treble", 0.5f, 1 },                  // 186
    { "Amp 5B Volume", "Amp 5B Master V", 0.5f, 1 },                // 187
    { "Amp 5B PT Type", "Unused", 0.5f, 1 },                        // 188
    { "Amp 6B Status", "Unused", 1.0f, 1 },                         // 189
    { "Amp 6B Channel", "Amp 6B Channel", 1.0f, 1 },                // 190
    { "Amp 6B Boost Status", "Amp 6B OD Status", 1.0f, 1 },         // 191
    { "Amp 6B Boost Gain", "Amp 6B OD Drive", 0.0f, 1 },            // 192
    { "Amp 6B Boost Tone", "Amp 6B OD Tone", 0.5f, 1 },             // 193
    { "Amp 6B Boost Volume", "Amp 6B OD Level", 0.5f, 1 },          // 194
    { "Amp 6B Clean Mode", "Amp 6B Ch1 Bright", 0.5f, 1 },          // 195
    { "Amp 6B Clean Gain", "Amp 6B Ch1 Gain", 0.5f, 1 },            // 196
    { "Amp 6B Clean Bass", "Amp 6B Ch1 Bass", 0.5f, 1 },            // 197
    { "Amp 6B Clean Mid", "Amp 6B Ch1 Mids", 0.5f, 1 },             // 198
    { "Amp 6B Clean Treble", "Amp 6B Ch1 Treble", 0.5f, 1 },        // 199
    { "Amp 6B Clean Volume", "Amp 6B Ch1 Volume", 0.5f, 1 },        // 200
    { "Amp 6B Lead Mode", "Amp 6B Ch2 Mode", 1.0f, 1 },             // 201
    { "Amp 6B Lead Gain", "Amp 6B Ch2 Gain", 0.5f, 1 },             // 202
    { "Amp 6B Lead Bass", "Amp 6B Ch2 Bass", 0.5f, 1 },             // 203
    { "Amp 6B Lead Mid", "Amp 6B Ch2 Mids", 0.5f, 1 },              // 204
    { "Amp 6B Lead Treble", "Amp 6B Ch2 Treble", 0.5f, 1 },         // 205
    { "Amp 6B Lead Volume", "Amp 6B Ch2 Volume", 0.5f, 1 },         // 206
    { "Amp 6B Lead Mid Shift", "Amp 6B Ch2 Mid Shift", 0.0f, 1 },   // 207
    { "Amp 6B Master", "Amp 6B Master", 0.5f, 1 },                  // 208
    { "Amp 6B Presence", "Amp 6B Presence", 0.5f, 1 },              // 209
    { "Amp 6B Depth", "Amp 6B Depth", 0.5f, 1 },                    // 210
    { "Amp 6B Feedback", "Amp 6B Shape", 0.0f, 1 },                 // 211
    { "Cab A Status", "Cab A Status", 1.0f, 1 },                    // 212
    { "Cab A Model", "Unused", 0.0f, 1 },                           // 213
    { "Cab B Status", "Cab B Status", 1.0f, 1 },                    // 214
    { "Cab B Model", "Unused", 0.2f, 1 },                           // 215
    { "Mixer Mode", "Mixer Mode", 0.0f, 1 },                        // 216
    { "Mixer Chain A Level", "Mixer Mode Chain A Blend", 0.5f, 1 }, // 217
    { "Mixer Chain B Level", "Mixer Mode Chain B Blend", 0.5f, 1 }, // 218
    { "Mixer Chain A Solo", "Mixer Mode Chain A Solo", 0.0f, 1 },   // 219
    { "Mixer Chain B Solo", "Mixer Mode Chain B Solo", 0.0f, 1 },   // 220
    { "Mixer Level", "Mixer Mode Mix Level", 0.5f, 1 },             // 221
    { "Eq Status", "EQ Status", 1.0f, 1 },                          // 222
    { "Eq HP Freq", "EQ HP Frequency", 0.0f, 1 },                   // 223
    { "Eq LP Freq", "EQ LP Frequency", 1.0f, 1 },                   // 224
    { "Eq HS Freq", "EQ HS Frequency", 0.5f, 1 },                   // 225
    { "Eq HS Gain", "EQ HS Gain", 0.5f, 1 },                        // 226
    { "Eq LS Freq", "EQ LS Frequency", 0.5f, 1 },                   // 227
    { "Eq LS Gain", "EQ LS Gain", 0.5f, 1 },                        // 228
    { "Eq LMF Freq", "EQ LMF Frequency", 0.5f, 1 },                 // 229
    { "Eq LMF Gain", "EQ LMF Gain", 0.5f, 1 },                      // 230
    { "Eq LMF Q", "EQ LMF Q", 0.0f, 1 },                            // 231
    { "Eq HMF Freq", "EQ HMF Frequency", 0.5f, 1 },                 // 232
    { "Eq HMF Gain", "EQ HMF Gain", 0.5f, 1 },                      // 233
    { "Eq HMF Q", "EQ HMF Q", 0.0f, 1 },                            // 234
    { "Routing", "Unused", 0.0f, 1 },                               // 235
    { "Output Level", "Output", 0.5f, 1 },                          // 236
    { "Cab A Mic X", "Cab 1A Mic X", 0.3f, 1 },                     // 237
    { "Cab A Mic Y", "Cab 1A Mic Y", 0.5f, 1 },                     // 238
    { "Cab A Mic Z", "Cab 1A Mic Distance", 0.0f, 1 },              // 239
    { "Cab A Mic W", "Cab 1A Mic Angle", 0.0f, 1 },                 // 240
    { "Cab A HPF", "Cab 1A HPF", 0.0f, 1 },                         // 241
    { "Cab A LPF", "Cab 1A LPF", 1.0f, 1 },                         // 242
    { "Cab A Resonance", "Cab 1A Resonance", 0.0f, 1 },             // 243
    { "Cab B Mic X", "Cab 1B Mic X", 0.3f, 1 },                     // 244
    { "Cab B Mic Y", "Cab 1B Mic Y", 0.5f, 1 },                     // 245
    { "Cab B Mic Z", "Cab 1B Mic Distance", 0.0f, 1 },              // 246
    { "Cab B Mic W", "Cab 1B Mic Angle", 0.0f, 1 },                 // 247
    { "Cab B HPF", "Cab 1B HPF", 0.0f, 1 },                         // 248
    { "Cab B LPF", "Cab 1B LPF", 1.0f, 1 },                         // 249
    { "Cab B Resonance", "Cab 1B Resonance", 0.0f, 1 },             // 250
    { "Cab A Phase", "Cab 1A Phase", 0.0f, 2 },                     // 251
    { "Cab A Level", "Cab 1A Level", 0.5f, 2 },                     // 252
    { "Cab B Phase", "Cab 1B Phase", 0.0f, 2 },                     // 253
    { "Cab B Level", "Cab 1B Level", 0.5f, 2 },                     // 254
    { "Cab A2 Model", "Unused", 0.0f, 2 },                          // 255
    { "Cab A2 Mic X", "Cab 2A Mic X", 0.3f, 2 },                    // 256
    { "Cab A2 Mic Y", "Cab 2A Mic Y", 0.5f, 2 },                    // 257
    { "Cab A2 Mic Z", "Cab 2A Mic Distance", 0.0f, 2 },             // 258
    { "Cab A2 Mic W", "Cab 2A Mic Angle", 0.0f, 2 },                // 259
    { "Cab A2 HPF", "Cab 2A HPF", 0.0f, 2 },                        // 260
    { "Cab A2 LPF", "Cab 2A LPF", 1.0f, 2 },                        // 261
    { "Cab A2 Resonance", "Cab 2A Resonance", 0.0f, 2 },            // 262
    { "Cab A2 Phase", "Cab 2A Phase", 0.0f, 2 },                    // 263
    { "Cab A2 Level", "Cab 2A Level", 0.5f, 2 },                    // 264
    { "Cab B2 Model", "Unused", 0.2f, 2 },                          // 265
    { "Cab B2 Mic X", "Cab 2B Mic X", 0.3f, 2 },                    // 266
    { "Cab B2 Mic Y", "Cab 2B Mic Y", 0.5f, 2 },                    // 267
    { "Cab B2 Mic Z", "Cab 2B Mic Distance", 0.0f, 2 },             // 268
    { "Cab B2 Mic W", "Cab 2B Mic Angle", 0.0f, 2 },                // 269
    { "Cab B2 HPF", "Cab 2B HPF", 0.0f, 2 },                        // 270
    { "Cab B2 LPF", "Cab 2B LPF", 1.0f, 2 },                        // 271
    { "Cab B2 Resonance", "Cab 2B Resonance", 0.0f, 2 },            // 272
    { "Cab B2 Phase", "Cab 2B Phase", 0.0f, 2 },                    // 273
    { "Cab B2 Level", "Cab 2B Level", 0.5f, 2 },                    // 274
    { "Cabs A Balance", "Cab A Mix", 0.0f, 2 },                     // 275
    { "Cabs B Balance", "Cab B Mix", 0.0f, 2 },                     // 276
    { "Fuzz Status", "Fuzz Status", 0.0f, 2 },                      // 277
    { "Fuzz Model", "Unused", 0.0f, 2 },                            // 278
    { "Fuzz Impedence", "Fuzz Impedance", 0.2f, 2 },                // 279
    { "Fuzz Sustain", "Fuzz Sustain", 0.5f, 2 },                    // 280
    { "Fuzz Clip", "Fuzz Clip", 0.0f, 2 },                          // 281
    { "Fuzz Crunch", "Fuzz Crunch", 0.5f, 2 },                      // 282
    { "Fuzz Voice", "Fuzz Voice", 0.0f, 2 },                        // 283
    { "Fuzz Filter", "Fuzz Filter", 0.5f, 2 },                      // 284
    { "Fuzz Scoop", "Fuzz Scoop", 0.5f, 2 },                        // 285
    { "Fuzz Loudness", "Fuzz Loudness", 0.5f, 2 },                  // 286
} };

} // namespace

// Gives read access to the same rows that registerParameterRegistry() uses, so a caller that looks
// up a text or default sees what was registered. The subscript is the parameter index: element 39
// is "Amp 1A Gain", and its chain B twin is 87 rows later, at 39 + 87 = 126, "Amp 1B Gain". That
// distance holds for the amplifier rows 38-124 only; the cabinet rows use other distances, for
// example 237 to 244 and 255 to 265. Search by identifier and not by display name, because many
// rows share the display name "Unused".
const std::array<ParameterRegistryEntry, TessivarParameter::count>& parameterRegistry()
{
    // The array is constexpr at namespace scope, so it is a compile-time constant that lives as
    // long as the program. The reference therefore never dangles, needs no lock, and can be used
    // even while other static objects are still being constructed. This differs from the metadata
    // defaults, which are built on their first call because their entries hold String and Variant
    // objects.
    return registryRows;
}

// Registers indices 0 to TessivarParameter::count - 1 in ascending order, without gaps, and each
// index once per call. Everything that differs between parameters comes from the row; everything
// else is the same for all of them and is set here. A new parameter thus needs a row and a higher
// count, plus a binding in ParameterBindings.cpp if it is to drive a module parameter through one
// of those tables. Program metadata is not covered by this call: registerProgramMetadata() adds it
// separately, and it too takes the prototype by reference and changes it in place.
void registerParameterRegistry (Vantor::ParametricComponent& prototype)
{
    // One descriptor is built before the loop and passed with every row, so all parameters have
    // the range 0 to 1 on a linear scale. This includes rows that act as switches or model
    // selectors: "Delay Status" and "Amp B Model" are registered as continuous, just like "Delay
    // Mix", and the registration gives them no steps. The defaults in the table are positions in
    // this range and not physical values, so 0.5 for "Delay Delay Time" says halfway and not half
    // a second. Changing the range here would change what every default in the table means.
    const auto descriptor =
        Vantor::ParameterDescriptor::Builder::continuous (0.0f, 1.0f, Vantor::linearScale, Vantor::String::empty, 2);
    // The bound is the same constant that sizes registryRows, so the subscript cannot run past the
    // end. The constant guards the table in one direction only: one row too many fails to compile,
    // while one row too few compiles and leaves a last element with no texts of its own, which
    // this loop would still register. Raise the count and add the row in the same change. With the
    // rows as they stand, the loop runs from "Input Level" at 0 to "Fuzz Loudness" at 286, which
    // makes 287 registrations.
    for (int index = 0; index < TessivarParameter::count; ++index)
    {
        // The row is found by position alone, so inserting or removing one in the middle renumbers
        // all rows after it. A row added before "Reverb Status", for instance, would move that
        // parameter from 16 to 17, while ReverbParameterBindings would still bind 16 to the
        // reverb's first parameter and so connect the new row instead. Adding at the end leaves
        // the existing indices alone. The index stays an int because registerParameter() is given
        // it as the parameter index; the cast only matches the unsigned subscript of std::array.
        // The reference avoids copying the row.
        const ParameterRegistryEntry& row = registryRows[static_cast<size_t> (index)];
        // The arguments are not in the order of the row's columns: the default goes before the
        // descriptor and the display name after it. Index 251 is registered with identifier "Cab A
        // Phase", default 0.0, the shared descriptor, display name "Cab 1A Phase", the constant
        // false and version hint 2. Every default in the table lies within the descriptor's 0 to
        // 1, and a new row has to keep to that. The hint is 1 for rows 0-250 and 2 for rows
        // 251-286, so it never falls as the index rises.
        prototype.registerParameter (index, row.identifier, row.defaultValue, descriptor, row.displayName, false,
                                     row.versionHint);
    }
}
