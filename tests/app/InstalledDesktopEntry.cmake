# Installs the build into a fresh folder and checks what the desktop finds there: a valid desktop entry and the
# program's icon in every size of the hicolor theme, each picture as large as its folder says.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -DVALIDATOR=... -P InstalledDesktopEntry.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

foreach(program bin/corvane libexec/corvane/Reelsmith libexec/corvane/VRKCrashReporter)
    if(NOT EXISTS ${PREFIX}/${program})
        message(FATAL_ERROR "not installed: ${program}")
    endif()
endforeach()

set(entry ${PREFIX}/share/applications/corvane.desktop)
execute_process(COMMAND ${VALIDATOR} ${entry} RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate ${entry}: ${valid}\n${said}")
endif()

foreach(size 16 24 32 48 64 128 256 512)
    set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/corvane.png)
    if(NOT EXISTS ${icon})
        message(FATAL_ERROR "no ${size}x${size} icon")
    endif()
    # A PNG's width and height are the two big-endian words after its signature and the header's length and name.
    file(READ ${icon} header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING ${header} 0 8 width)
    string(SUBSTRING ${header} 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT width EQUAL size OR NOT height EQUAL size)
        message(FATAL_ERROR "the ${size}x${size} icon is ${width}x${height}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
