# Installs the kit of BUILD_TREE into a prefix under WORK (emptied first), checks
# that the installed package names no folder of the source or build tree and
# that it holds the kit's public headers, then configures, builds and tests the
# project in this folder against that prefix (which compiles each installed
# header on its own).
# Run by ctest: see tests/CMakeLists.txt for the variables it is given.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
set(config_args "")
set(ctest_config_args "")
if(CONFIG)
    set(config_args --config "${CONFIG}")
    set(ctest_config_args -C "${CONFIG}")
    set(CMAKE_BUILD_TYPE "${CONFIG}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_TREE}" ${config_args}
                        --prefix "${prefix}"
                COMMAND_ECHO STDOUT COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE package_files "${prefix}/*.cmake" "${prefix}/*.hpp")
if(NOT package_files)
    message(FATAL_ERROR "cmake --install put no package file or header into ${prefix}")
endif()
foreach(file IN LISTS package_files)
    file(READ "${file}" text)
    foreach(tree IN ITEMS "${SOURCE_TREE}" "${BUILD_TREE}")
        string(FIND "${text}" "${tree}" at)
        if(at GREATER_EQUAL 0)
            message(FATAL_ERROR "${file} names ${tree}: the installed kit depends on this tree")
        endif()
    endforeach()
endforeach()

# The headers: each header of the kit's sources is public or private in
# tarnkit/CMakeLists.txt, whose lists the build wrote out, and the install holds
# the public headers of the libraries it was built with, and nothing else.
include("${BUILD_TREE}/tarnkit/kit_headers.cmake")
set(public_headers ${core_headers})
if(WITH_UI)
    list(APPEND public_headers ${ui_headers})
endif()
file(GLOB source_headers RELATIVE "${SOURCE_TREE}/tarnkit" "${SOURCE_TREE}/tarnkit/*.hpp")
foreach(header IN LISTS source_headers)
    if(NOT header IN_LIST core_headers AND NOT header IN_LIST ui_headers AND
       NOT header IN_LIST core_private_headers AND NOT header IN_LIST ui_private_headers)
        message(FATAL_ERROR "tarnkit/${header} is in no list of headers in tarnkit/CMakeLists.txt: "
                            "add it to the public ones (installed) or to the private ones")
    endif()
endforeach()
# The programs of this tree build on the kit as another project would.
file(GLOB_RECURSE app_sources "${SOURCE_TREE}/apps/*.cpp" "${SOURCE_TREE}/apps/*.hpp")
foreach(source IN LISTS app_sources)
    file(STRINGS "${source}" includes REGEX "^#include [\"<]tarnkit/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include [\"<]tarnkit/([^\">]+).*" "\\1" header "${line}")
        if(header IN_LIST core_private_headers OR header IN_LIST ui_private_headers)
            message(FATAL_ERROR "${source} includes tarnkit/${header}, a private header of the kit: "
                                "make it public in tarnkit/CMakeLists.txt or leave it to the kit")
        endif()
    endforeach()
endforeach()
list(TRANSFORM public_headers PREPEND "tarnkit/")
file(GLOB_RECURSE installed_headers RELATIVE "${prefix}/include" "${prefix}/include/*")
foreach(header IN LISTS public_headers)
    if(NOT header IN_LIST installed_headers)
        message(FATAL_ERROR "cmake --install left out the public header ${header}")
    endif()
endforeach()
foreach(header IN LISTS installed_headers)
    if(NOT header IN_LIST public_headers)
        message(FATAL_ERROR "cmake --install put include/${header} into ${prefix}, "
                            "which is no public header of the kit")
    endif()
endforeach()

# The dependencies the kit was built with, found where its build found them.
set(configure_args
    -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DKIT_VERSION=${KIT_VERSION}" "-DWITH_UI=${WITH_UI}")
foreach(hint IN ITEMS CMAKE_BUILD_TYPE CMAKE_TOOLCHAIN_FILE Boost_DIR nlohmann_json_DIR Qt6_DIR)
    if(${hint})
        list(APPEND configure_args "-D${hint}=${${hint}}")
    endif()
endforeach()
if(SANITIZE)
    list(APPEND configure_args "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}"
                               "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${configure_args}
                COMMAND_ECHO STDOUT COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build" ${config_args}
                COMMAND_ECHO STDOUT COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CTEST}" --test-dir "${WORK}/build" ${ctest_config_args} --output-on-failure
                        --no-tests=error
                COMMAND_ECHO STDOUT COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${WORK}")
