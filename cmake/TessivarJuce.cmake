# JUCE, built once as a static library that every JUCE-linked target of the project shares.

find_package(JUCE CONFIG REQUIRED)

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
    PUBLIC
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
        $<TARGET_PROPERTY:tessivar_juce,COMPILE_DEFINITIONS>)

target_include_directories(tessivar_juce
    INTERFACE
        $<TARGET_PROPERTY:tessivar_juce,INCLUDE_DIRECTORIES>)

# JUCE's own sources are third-party code: build them quietly.
set_target_properties(tessivar_juce PROPERTIES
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
