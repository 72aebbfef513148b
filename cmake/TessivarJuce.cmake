# JUCE, built once as a static library that every JUCE-linked target of the project shares.

find_package(JUCE CONFIG REQUIRED)

# JUCE's module targets define NDEBUG (or DEBUG) for every build type but Debug. Assertions stay on in
# everything we build, JUCE included, so that definition is taken out before any target uses it.
foreach(juce_module juce_core juce_events juce_data_structures juce_cryptography juce_audio_basics
        juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils juce_graphics
        juce_gui_basics juce_gui_extra)
    get_target_property(juce_definitions ${juce_module} INTERFACE_COMPILE_DEFINITIONS)
    if(juce_definitions)
        string(REPLACE "$<IF:$<CONFIG:DEBUG>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>" "" juce_definitions
            "${juce_definitions}")
        list(FILTER juce_definitions EXCLUDE REGEX "NDEBUG")
        set_target_properties(${juce_module} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${juce_definitions}")
    endif()
endforeach()

add_library(tessivar_juce STATIC)
target_link_libraries(tessivar_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_recommended_config_flags)

target_compile_definitions(tessivar_juce
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_WEB_BROWSER=0
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        # Users of the library see JUCE's own settings (module availability and configuration), nothing else.
        $<FILTER:$<TARGET_PROPERTY:tessivar_juce,COMPILE_DEFINITIONS>,INCLUDE,^JUCE_>)

target_include_directories(tessivar_juce
    INTERFACE
        $<TARGET_PROPERTY:tessivar_juce,INCLUDE_DIRECTORIES>)

# The JACK client's name (its ports are "Tessivar:in_1" and so on); JUCE's default is "JUCEJack".
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Tessivar\"")

# JUCE's own sources are third-party code: build them quietly.
set_target_properties(tessivar_juce PROPERTIES
    UNITY_BUILD OFF
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Debian's JUCE uses the system's zlib, libpng and libjpeg instead of its bundled copies.
find_package(CURL REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(tessivar_juce PUBLIC CURL::libcurl PNG::PNG JPEG::JPEG ZLIB::ZLIB)
target_compile_options(tessivar_juce PRIVATE -w)
# Under the sanitizers JUCE takes their flags but no optimisation: instrumented and optimised, its modules take three
# times as long to compile, and the tests use little of them.
if(TESSIVAR_SANITIZE)
    target_compile_options(tessivar_juce PRIVATE -O0)
endif()
