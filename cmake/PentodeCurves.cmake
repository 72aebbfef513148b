# The pentode curve tables of the amplifier models' power stages are generated at build time by the host program
# vantorlib_pentode_curves (tools/pentode_curves) and compiled into the model's target as read-only data.
#
#     vantorlib_add_pentode_curves(<target> <Model> <request file>)
#
# runs the program on the request file (a relative path is taken from the calling folder), adds the generated stub
# to <target>'s sources and the folder of the generated header VantorLib/models/<Model>/<Model>Curves.h to its
# include path; the arrays are VantorLib::<Model>Curves::<type>_<curve>_<side>_<x|y>. The step reruns only when
# the request or the program changes, and a rerun that produces the same data touches no file. The request format
# is described in externals/VantorLib/stages/PentodeCurveRequestFile.h.

set(_pentode_curves_root "${CMAKE_CURRENT_LIST_DIR}/..")

# The program links only the laws, the pentode stage base and the generator: the circuit library's own target
# gets no dependency on generated data.
add_executable(vantorlib_pentode_curves
    "${_pentode_curves_root}/tools/pentode_curves/main.cpp"
    "${_pentode_curves_root}/externals/VantorLib/devices/KorenPentodePlateCurrentModel.cpp"
    "${_pentode_curves_root}/externals/VantorLib/devices/KorenPentodeScreenCurrentModel.cpp"
    "${_pentode_curves_root}/externals/VantorLib/stages/BasePentodeStage.cpp"
    "${_pentode_curves_root}/externals/VantorLib/stages/PentodeCurveGenerator.cpp"
    "${_pentode_curves_root}/externals/VantorLib/stages/PentodeCurveRequestFile.cpp")
target_include_directories(vantorlib_pentode_curves PRIVATE "${_pentode_curves_root}/externals")
target_link_libraries(vantorlib_pentode_curves PRIVATE m tessivar_warnings)

function(vantorlib_add_pentode_curves target model request)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        message(FATAL_ERROR "vantorlib_add_pentode_curves: ${target} has no sources of its own to add the curve data to")
    endif()
    get_filename_component(request "${request}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/pentode_curves/${model}")
    set(data "${folder}/${model}Curves.bin")
    set(stub "${folder}/${model}Curves.cpp")
    set(header "${folder}/include/VantorLib/models/${model}/${model}Curves.h")
    add_custom_command(OUTPUT "${data}" "${stub}" "${header}"
        COMMAND vantorlib_pentode_curves "${model}" "${request}" "${folder}"
        DEPENDS vantorlib_pentode_curves "${request}"
        COMMENT "Generating the pentode curve tables of ${model}"
        VERBATIM)
    target_sources(${target} PRIVATE "${stub}" "${header}")
    # The stub embeds the data file, which the compiler's dependency list does not name.
    set_source_files_properties("${stub}" PROPERTIES OBJECT_DEPENDS "${data}")
    target_include_directories(${target} PUBLIC "${folder}/include")
endfunction()
