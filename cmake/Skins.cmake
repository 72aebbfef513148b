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

# The ThreadSanitizer configuration runs no generator: its suites write their own archives.
if(NOT TESSIVAR_THREAD_TESTS_ONLY)
    set(_skins_tool "${CMAKE_CURRENT_LIST_DIR}/../tools/skins")
    add_executable(tessivar-skins EXCLUDE_FROM_ALL "${_skins_tool}/main.cpp" "${_skins_tool}/Art.cpp" "${_skins_tool}/Art.h")
    target_link_libraries(tessivar-skins PRIVATE tessivar_juce tessivar_warnings)
    # The legends of the view skins are drawn with the program's own face.
    target_link_libraries(tessivar-skins PRIVATE tessivar_fonts)
    set_target_properties(tessivar-skins PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools/skins")

    set(TESSIVAR_SKINS_MANIFEST "${_skins_tool}/manifest.tsv")
    set(TESSIVAR_SKIN_ARCHIVES Commons "Amp 1" "Amp 2" "Amp 3" "Amp 4" "Amp 5" "Amp 6" EQ Reverb Delay Distortion Fuzz)
    set(_generated_archives "")
    set(_checker_archives "")
    foreach(archive IN LISTS TESSIVAR_SKIN_ARCHIVES)
        list(APPEND _generated_archives "${TESSIVAR_GENERATED_SKINS_DIR}/${archive}.rsc")
        list(APPEND _checker_archives "${TESSIVAR_CHECKER_SKINS_DIR}/${archive}.rsc")
    endforeach()

    # The zip writer stores local time; the generator gives it a time in local fields, and TZ=UTC makes sure.
    add_custom_command(OUTPUT ${_generated_archives}
        COMMAND ${CMAKE_COMMAND} -E env TZ=UTC $<TARGET_FILE:tessivar-skins>
            --manifest "${TESSIVAR_SKINS_MANIFEST}" --out "${TESSIVAR_GENERATED_SKINS_DIR}"
        DEPENDS tessivar-skins "${TESSIVAR_SKINS_MANIFEST}"
        COMMENT "Drawing the skin archives"
        VERBATIM)
    add_custom_target(tessivar_skins DEPENDS ${_generated_archives})

    add_custom_command(OUTPUT ${_checker_archives} "${TESSIVAR_CHECKER_INDEX}"
        COMMAND ${CMAKE_COMMAND} -E env TZ=UTC $<TARGET_FILE:tessivar-skins> --checker
            --manifest "${TESSIVAR_SKINS_MANIFEST}" --out "${TESSIVAR_CHECKER_SKINS_DIR}"
            --index "${TESSIVAR_CHECKER_INDEX}"
        DEPENDS tessivar-skins "${TESSIVAR_SKINS_MANIFEST}"
        COMMENT "Writing the checker skin archives"
        VERBATIM)
    add_custom_target(tessivar_checker_skins DEPENDS ${_checker_archives} "${TESSIVAR_CHECKER_INDEX}")
endif()
