# corvane_npm_package(NAME OUT_DIR_VAR OUT_STAMP_VAR): the npm package NAME of scripts/npm-packages.txt,
# unpacked at build time into build/npm/NAME at its pinned version once its integrity is checked.
# OUT_DIR_VAR names the folder, OUT_STAMP_VAR a file that custom commands reading the package DEPEND on; a
# target of another folder than the first caller's also needs add_dependencies(TARGET npm_NAME) (NAME as a C
# identifier: npm__vladmandic_face_api, since CMake reserves target names with @).
function(corvane_npm_package name out_dir out_stamp)
    string(REPLACE "/" "_" safe "${name}")
    set(dir ${CMAKE_BINARY_DIR}/npm/${safe})
    set(stamp ${dir}/.corvane-npm-integrity)
    string(MAKE_C_IDENTIFIER "npm_${name}" target)
    if(NOT TARGET ${target})
        add_custom_command(
            OUTPUT ${stamp}
            COMMAND ${CMAKE_SOURCE_DIR}/scripts/npm-fetch ${name} ${dir}
            DEPENDS ${CMAKE_SOURCE_DIR}/scripts/npm-packages.txt ${CMAKE_SOURCE_DIR}/scripts/npm-fetch
            COMMENT "Unpacking the npm package ${name} at its pinned version"
            VERBATIM)
        add_custom_target(${target} DEPENDS ${stamp})
    endif()
    set(${out_dir} ${dir} PARENT_SCOPE)
    set(${out_stamp} ${stamp} PARENT_SCOPE)
endfunction()
