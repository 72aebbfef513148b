# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Warnings for our own code (not for third-party sources such as JUCE's modules).
add_library(tessivar_warnings INTERFACE)
target_compile_options(tessivar_warnings INTERFACE -Wall -Wextra)

if(TESSIVAR_SANITIZE)
    add_compile_options(-fsanitize=${TESSIVAR_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TESSIVAR_SANITIZE})
    if(NOT TESSIVAR_SANITIZE STREQUAL "thread")
        add_compile_options(-fno-sanitize-recover=all)
    endif()
endif()

# Adds a static library for one module: every .cpp below its folder is a source.
# tessivar_add_module(<target> <folder> [DEPENDS <targets>...])
function(tessivar_add_module target folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS;INCLUDE_ROOTS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.c")
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${folder}/*.h")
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
