# The skin archives ("<folder>.rsc", one zip per image folder) are written at build time by tessivar-skins
# (tools/skins): the generated set that the application reads, beside the executable's folder as an installation
# lays it out, and the checker set (the same entries in solid colours) that the GUI test executables read.
#
#     build/<config>/share/tessivar/Zarn/Velmora/Brannoch/Resources/                the generated set
#     build/<config>/tests/checker/share/tessivar/Zarn/Velmora/Brannoch/Resources/  the checker set
#     build/<config>/tests/checker/checker-index.json                                the checker set's colours
#     build/<config>/tests/checker/bin/                                              the GUI test executables

set(TESSIVAR_RESOURCES_TAIL "share/tessivar/Zarn/Velmora/Brannoch/Resources")
set(TESSIVAR_GENERATED_SKINS_DIR "${CMAKE_BINARY_DIR}/${TESSIVAR_RESOURCES_TAIL}")
set(TESSIVAR_CHECKER_SKINS_DIR "${CMAKE_BINARY_DIR}/tests/checker/${TESSIVAR_RESOURCES_TAIL}")
set(TESSIVAR_CHECKER_INDEX "${CMAKE_BINARY_DIR}/tests/checker/checker-index.json")
set(TESSIVAR_CHECKER_BIN_DIR "${CMAKE_BINARY_DIR}/tests/checker/bin")
set(TESSIVAR_GUI_ARTEFACTS_DIR "${CMAKE_BINARY_DIR}/gui-artefacts")
