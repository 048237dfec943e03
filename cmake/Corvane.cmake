# Helpers shared by every folder's CMakeLists.txt.

# Every target compiles its sources in batches of eight, since most of a file's compile time goes into the
# Qt and standard headers that all of them include. A file whose file-local names clash with a neighbour's
# is listed in cmake/UnitySkip.cmake and compiled on its own.
include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)
# -DCORVANE_UNITY_BUILD=OFF compiles every file on its own, which suits editing one file over and over.
option(CORVANE_UNITY_BUILD "Compile each target's sources in batches" ON)
function(corvane_unity target sources)
    if(NOT CORVANE_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(source ${sources})
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
        if(relative IN_LIST CORVANE_UNITY_SKIP)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# corvane_library(NAME folder-target DEPS <targets...> [SUBDIRS <folders...>] [EXCLUDE <files...>])
# One static library per source folder, built from every .cpp and .h in it and in the listed sub-folders.
function(corvane_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;SUBDIRS" ${ARGN})
    set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(sub ${ARG_SUBDIRS})
        list(APPEND folders ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
    endforeach()
    set(sources)
    foreach(folder ${folders})
        file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        list(APPEND sources ${found})
    endforeach()
    foreach(ex ${ARG_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "/${ex}$")
    endforeach()
    if(NOT sources)
        # A folder that has no code yet still gives its target, so others can name it.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${sources} "// no code yet\n")
    endif()
    add_library(${name} STATIC ${sources})
    corvane_unity(${name} "${sources}")
    # A header whose name another folder also uses is reached by its folder: <platform/ui/Event.h>.
    target_include_directories(${name} PUBLIC ${folders} ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# corvane_test(NAME LABEL <label> DEPS <targets...> [TIMEOUT <seconds>] [COST <weight>])
# One test executable per test folder; every test case is registered with CTest under the label. COST puts its
# tests ahead of lighter ones in a run that has no timings of an earlier one yet (a fresh clone's), so that the
# longest do not start last and run on alone.
function(corvane_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;COST" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    # The test code drives the optimised libraries; compiling it unoptimised takes less than half the time.
    target_compile_options(${name} PRIVATE -O0)
    corvane_unity(${name} "${sources}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_link_libraries(${name} PRIVATE corvane_testmain ${ARG_DEPS})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(CORVANE_SANITIZE)
        # Instrumented code runs several times slower; a test gets the time to finish, never a skip.
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    endif()
    if(NOT ARG_COST)
        set(ARG_COST 0)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST})
endfunction()
