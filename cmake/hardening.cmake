# Debian's hardening flags for every target of the tree, when TARNKIT_HARDEN
# is on (the release preset, which the Debian package is made from): what
# dpkg-buildflags gives with hardening=+all, that is _FORTIFY_SOURCE,
# -fstack-protector-strong, -z relro and -z now; PIE is the compiler's default
# on Debian and is asked of CMake too. The build type keeps the choice of
# optimisation and debug information: dpkg's own -g -O2 are left out.
#
# Included from the root CMakeLists.txt before any target is made.

option(TARNKIT_HARDEN "Build with Debian's hardening flags (dpkg-buildflags, hardening=+all)" OFF)
if(NOT TARNKIT_HARDEN)
    return()
endif()

find_program(TARNKIT_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT TARNKIT_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags (dpkg-dev) is not installed: building without Debian's "
                   "hardening flags; scripts/setup package installs it")
    return()
endif()

# One flag variable of dpkg-buildflags as a list of arguments. Run in the
# source tree, so that its -ffile-prefix-map makes the recorded paths relative
# to it, as a Debian package build does.
function(_tarnkit_buildflags out variable)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env
                DEB_BUILD_MAINT_OPTIONS=hardening=+all
                "DEB_${variable}_MAINT_STRIP=-g -O2"
                "${TARNKIT_DPKG_BUILDFLAGS}" --get ${variable}
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    set(${out} ${_flags} PARENT_SCOPE)
endfunction()

_tarnkit_buildflags(_cppflags CPPFLAGS)
_tarnkit_buildflags(_cxxflags CXXFLAGS)
_tarnkit_buildflags(_ldflags LDFLAGS)
add_compile_options(${_cppflags} ${_cxxflags})
add_link_options(${_ldflags})

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Debian hardening flags: ${_cppflags} ${_cxxflags} ${_ldflags}")
