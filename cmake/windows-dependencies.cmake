# Read at the first project() of a Windows cross build (mingw-w64-x86_64.cmake
# names it): answers find_package() for what the core and its tests take from
# the host's Debian packages. Boost and nlohmann/json are header-only: they
# come through a folder in the build tree that links to just those two, so
# that the rest of the host's /usr/include stays off the Windows include path.
# GoogleTest is built from its sources in /usr/src/googletest.

set(TARNKIT_HOST_INCLUDE "/usr/include" CACHE PATH "Where the host keeps boost/ and nlohmann/")
set(TARNKIT_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")

# An imported target `target` whose headers are the host's `folder`.
function(tarnkit_host_headers target folder)
    set(links "${CMAKE_BINARY_DIR}/host-include")
    if(NOT EXISTS "${links}/${folder}")
        file(MAKE_DIRECTORY "${links}")
        file(CREATE_LINK "${TARNKIT_HOST_INCLUDE}/${folder}" "${links}/${folder}" SYMBOLIC)
    endif()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${links}")
endfunction()

macro(tarnkit_windows_dependency method name)
    if("${name}" STREQUAL "Boost" AND NOT TARGET Boost::headers)
        tarnkit_host_headers(Boost::headers boost)
        set(Boost_FOUND TRUE)
    elseif("${name}" STREQUAL "nlohmann_json" AND NOT TARGET nlohmann_json::nlohmann_json)
        tarnkit_host_headers(nlohmann_json::nlohmann_json nlohmann)
        set(nlohmann_json_FOUND TRUE)
    elseif("${name}" STREQUAL "GTest" AND NOT TARGET GTest::gtest_main)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory("${TARNKIT_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest"
                         EXCLUDE_FROM_ALL)
        # GoogleTest's own code, not the kit's, so the kit's warnings do not apply.
        target_compile_options(gtest PRIVATE -w)
        target_compile_options(gtest_main PRIVATE -w)
        set(GTest_FOUND TRUE)
    endif()
endmacro()

cmake_language(SET_DEPENDENCY_PROVIDER tarnkit_windows_dependency SUPPORTED_METHODS FIND_PACKAGE)
