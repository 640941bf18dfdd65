# Installs the kit of BUILD_TREE into a prefix under WORK (emptied first), checks
# that the installed package names no folder of the source or build tree, then
# configures, builds and tests the project in this folder against that prefix.
# Run by ctest: see tests/CMakeLists.txt for the variables it is given.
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
