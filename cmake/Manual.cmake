# The user manual, "Tessivar - User Manual.pdf", written at build time from its text by tools/manual/generate_manual.py
# (Python's standard library; the same text gives the same bytes) to build/<config>/share/doc/tessivar/. scripts/run
# copies it where the application looks for it, <documents>/Zarn/Velmora/Brannoch/Manual/, when it is missing there;
# cmake --install puts it under share/doc/tessivar/.
set(TESSIVAR_MANUAL_NAME "Tessivar - User Manual.pdf")
set(TESSIVAR_MANUAL_DIR "${CMAKE_BINARY_DIR}/share/doc/tessivar")
set(TESSIVAR_MANUAL_PDF "${TESSIVAR_MANUAL_DIR}/${TESSIVAR_MANUAL_NAME}")
set(TESSIVAR_MANUAL_GENERATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/manual/generate_manual.py")
set(TESSIVAR_MANUAL_TEXT "${CMAKE_CURRENT_LIST_DIR}/../tools/manual/manual.txt")

if(NOT TESSIVAR_THREAD_TESTS_ONLY)
    find_program(TESSIVAR_MANUAL_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
    if(NOT TESSIVAR_MANUAL_PYTHON)
        message(FATAL_ERROR "python3 not found: it writes the user manual")
    endif()
    file(MAKE_DIRECTORY "${TESSIVAR_MANUAL_DIR}")
    add_custom_command(OUTPUT "${TESSIVAR_MANUAL_PDF}"
        COMMAND "${TESSIVAR_MANUAL_PYTHON}" -B "${TESSIVAR_MANUAL_GENERATOR}" "${TESSIVAR_MANUAL_TEXT}" "${TESSIVAR_MANUAL_PDF}"
        DEPENDS "${TESSIVAR_MANUAL_GENERATOR}" "${TESSIVAR_MANUAL_TEXT}"
        COMMENT "Writing the user manual"
        VERBATIM)
    add_custom_target(tessivar_manual ALL DEPENDS "${TESSIVAR_MANUAL_PDF}")
    install(FILES "${TESSIVAR_MANUAL_PDF}" DESTINATION share/doc/tessivar)
endif()
