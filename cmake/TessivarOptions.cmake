# Compiler settings shared by every target of the project.

# The test executables include precompiled headers, which ccache caches only when it may ignore the definitions and
# time macros a precompiled header could hide and the header's fresh time stamp.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(ccache_launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
endif()

# Unity builds: each target compiles its sources in batches, so the headers they share (GoogleTest's
# above all) are parsed once per batch instead of once per file. File-local names (anonymous
# namespaces, static functions) must therefore be unique within a target.
option(TESSIVAR_UNITY_BUILD "Compile each target's sources in batches" ON)
set(TESSIVAR_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch of a unity build (0: one batch per target)")
if(TESSIVAR_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TESSIVAR_UNITY_BATCH_SIZE})
endif()

# Warnings for our own code (not for third-party sources such as JUCE's modules).
add_library(tessivar_warnings INTERFACE)
target_compile_options(tessivar_warnings INTERFACE -Wall -Wextra)
if(TESSIVAR_UNITY_BUILD)
    # GCC warns about a class with an anonymous-namespace member or base when it is declared in an included file,
    # which every source is in a unity batch.
    target_compile_options(tessivar_warnings INTERFACE -Wno-subobject-linkage)
endif()

# The ThreadSanitizer configuration runs the thread suites only and builds just what they need.
if(TESSIVAR_SANITIZE STREQUAL "thread")
    set(TESSIVAR_THREAD_TESTS_ONLY ON)
else()
    set(TESSIVAR_THREAD_TESTS_ONLY OFF)
endif()

if(TESSIVAR_SANITIZE)
    add_compile_options(-fsanitize=${TESSIVAR_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TESSIVAR_SANITIZE})
    if(NOT TESSIVAR_SANITIZE STREQUAL "thread")
        add_compile_options(-fno-sanitize-recover=all)
    endif()
endif()

# Adds a static library for one module: every .cpp below its folder (and below any further
# FOLDERS) is a source, except the files whose path matches one of the EXCLUDE regular expressions.
# tessivar_add_module(<target> <folder> [FOLDERS <folders>...] [EXCLUDE <regex>...] [DEPENDS <targets>...])
function(tessivar_add_module target folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;INCLUDE_ROOTS;FOLDERS;EXCLUDE" ${ARGN})
    set(sources "")
    set(headers "")
    foreach(dir "${folder}" ${ARG_FOLDERS})
        file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
        file(GLOB_RECURSE dir_headers CONFIGURE_DEPENDS "${dir}/*.h")
        list(APPEND sources ${dir_sources})
        list(APPEND headers ${dir_headers})
    endforeach()
    foreach(pattern ${ARG_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "${pattern}")
        list(FILTER headers EXCLUDE REGEX "${pattern}")
    endforeach()
    if(sources)
        add_library(${target} STATIC ${sources} ${headers})
        target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE tessivar_warnings)
        set(scope PUBLIC)
    else()
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
        set(scope INTERFACE)
    endif()
    target_include_directories(${target} ${scope} ${ARG_INCLUDE_ROOTS})
endfunction()

# The preset-sharing service's two built-in base addresses: the default one, and the alternative used when the user's
# override file holds no usable address. The reserved ".invalid" names never resolve, so no build reaches a real
# service unless it is configured to. Each must be an https address without a trailing "/" (the endpoint paths, which
# start with "/", are appended to it).
set(TESSIVAR_SERVICE_BASE_URL "https://swapfield.invalid" CACHE STRING "Default base address of the preset-sharing service")
set(TESSIVAR_SERVICE_ALTERNATIVE_URL "https://swapfield-alternative.invalid" CACHE STRING
    "Alternative base address of the preset-sharing service")
foreach(service_url TESSIVAR_SERVICE_BASE_URL TESSIVAR_SERVICE_ALTERNATIVE_URL)
    if(NOT "${${service_url}}" MATCHES "^https://[^\"\\\\ \t\r\n]+$" OR "${${service_url}}" MATCHES "/$")
        message(FATAL_ERROR "${service_url} must start with \"https://\", hold no space, quote or backslash and not "
            "end with \"/\" (it is \"${${service_url}}\")")
    endif()
endforeach()
