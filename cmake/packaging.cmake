# Packaging: what a desktop needs to offer the family's programs, and the
# package that carries them.
#
# Every program and its data files install as the component "applications".
# On a Linux desktop the component also holds, for each window program, a
# desktop entry, the icon as PNGs of the hicolor theme and AppStream metadata,
# for each program its manual page, gzip'd, and the package's copyright and
# changelog. CPack packages that component alone: a Debian package on Linux, a
# ZIP with the Qt libraries and the licence beside the programs on Windows.
#
# Included at the end of the root CMakeLists.txt: a program is packaged when
# its target exists by then.

set(TARNKIT_DEVELOPER "Tarnwick" CACHE STRING "The maker's name, for the package's metadata")
# The day this VERSION was released, for the AppStream metadata and the changelog.
set(TARNKIT_RELEASE_DATE "2026-12-21")
# The Debian package and its revision: 1 for the first package of a VERSION,
# one more each time the same VERSION is packaged again.
set(_package tarnwick-tools)
set(TARNKIT_DEBIAN_REVISION 1)
set(_package_version "${tarnwick_VERSION}-${TARNKIT_DEBIAN_REVISION}")
set(_debian_suite bookworm)

# The licence is LICENSE's: its first line names it by its SPDX id ("MIT
# License"), then come its copyright line and its terms.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _license)
if(NOT _license MATCHES "^([A-Za-z0-9.+-]+) License\n\nCopyright [(]c[)] ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE does not start with \"<SPDX id> License\", a blank line, "
                        "\"Copyright (c) <years> <holder>\" and a blank line")
endif()
set(TARNKIT_PROJECT_LICENSE "${CMAKE_MATCH_1}")
set(_copyright "${CMAKE_MATCH_2}")
set(_license_terms "${CMAKE_MATCH_3}")

# The version the programs print (tarnkit::VERSION) is the package's version.
file(STRINGS "${PROJECT_SOURCE_DIR}/tarnkit/tarnkit.hpp" _kit_version
     REGEX "constexpr const char\\* VERSION = ")
string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" _kit_version "${_kit_version}")
if(NOT _kit_version STREQUAL tarnwick_VERSION)
    message(FATAL_ERROR "tarnkit/tarnkit.hpp has VERSION \"${_kit_version}\" but the root "
                        "project() has VERSION ${tarnwick_VERSION}: make them agree")
endif()

# Reverse-DNS names (desktop entries, AppStream ids, icons) start with the
# maker's domain turned round: https://tarnwick.example/ gives example.tarnwick.
string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://([^/:?#]*).*$" "\\1" _site_host "${TARNKIT_SITE}")
string(TOLOWER "${_site_host}" _site_host)
string(REGEX REPLACE "^www\\." "" _site_host "${_site_host}")
if(NOT _site_host MATCHES "^[a-z0-9-]+(\\.[a-z0-9-]+)+$")
    message(FATAL_ERROR "TARNKIT_SITE (${TARNKIT_SITE}) names no domain to build the programs' ids from")
endif()
string(REPLACE "-" "_" _id_prefix "${_site_host}")  # AppStream ids avoid hyphens
string(REPLACE "." ";" _id_prefix "${_id_prefix}")
list(REVERSE _id_prefix)
list(JOIN _id_prefix "." _id_prefix)
set(TARNKIT_MAINTAINER "${TARNKIT_DEVELOPER} <packages@${_site_host}>" CACHE STRING
    "The package's maintainer, \"Name <address>\"")
string(REGEX REPLACE "/+$" "" _site_base "${TARNKIT_SITE}")
string(APPEND _site_base "/")

set(_component applications)
set(_generated "${PROJECT_BINARY_DIR}/packaging")
if(UNIX AND NOT APPLE)
    set(_linux_desktop TRUE)
else()
    set(_linux_desktop FALSE)
endif()
set(_categories Network Utility)
set(_icon_sizes 16 32 48 64 128 256)

# What is packaged, one line per program ("window PROGRAM TITLE" or "command
# PROGRAM"), for scripts/package --test; and the package's list of programs.
set(_manifest "")
set(_contents "")

if(TARNKIT_BUILD_UI)
    # Draws icon.ico and the PNGs (packaging/make_icon.cpp says how).
    add_executable(make_icon "${PROJECT_SOURCE_DIR}/packaging/make_icon.cpp")
    target_link_libraries(make_icon PRIVATE Qt6::Gui)
    target_include_directories(make_icon PRIVATE "${PROJECT_SOURCE_DIR}")
endif()

if(WIN32)
    # The compiler's runtime libraries, and Qt's, beside the programs.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_COMPONENT ${_component})
    include(InstallRequiredSystemLibraries)
    if(TARGET Qt6::windeployqt)
        set(_windeployqt "$<TARGET_FILE:Qt6::windeployqt>")
    else()
        find_program(TARNKIT_WINDEPLOYQT windeployqt
            HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin")
        set(_windeployqt "${TARNKIT_WINDEPLOYQT}")
    endif()
endif()

# Installs FILE gzip'd into DESTINATION, as FILE's name with .gz, built by the
# target NAME: gzip -9n, the most and with no file name or time in it, so that
# the same sources give the same bytes.
function(_tarnkit_install_gzipped name file destination)
    find_program(TARNKIT_GZIP gzip REQUIRED)
    cmake_path(GET file FILENAME _name)
    set(_copy "${_generated}/gzip/${name}/${_name}")
    add_custom_command(OUTPUT "${_copy}.gz"
        COMMAND "${CMAKE_COMMAND}" -E copy "${file}" "${_copy}"
        COMMAND "${TARNKIT_GZIP}" -9 -n -f "${_copy}"
        DEPENDS "${file}" VERBATIM)
    add_custom_target(${name} ALL DEPENDS "${_copy}.gz")
    install(FILES "${_copy}.gz" DESTINATION "${destination}" COMPONENT ${_component})
endfunction()

# A program's manual page, man/PROGRAM.1, when there is one.
function(_tarnkit_manual program)
    set(_page "${PROJECT_SOURCE_DIR}/man/${program}.1")
    if(EXISTS "${_page}")
        _tarnkit_install_gzipped(${program}_manual "${_page}" "${CMAKE_INSTALL_MANDIR}/man1")
    endif()
endfunction()

function(_tarnkit_xml_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A window program: _tarnkit_window_program(TARGET NAME TITLE ... SUMMARY ...
#   GENERIC_NAME ... KEYWORDS word... DESCRIPTION paragraph...
#   SCREENSHOTS file caption [file caption...])
# NAME ends its reverse-DNS id; TITLE is its window's title, also its name in
# the menu; each screenshot is <site>/screenshots/<file>.png.
function(_tarnkit_window_program target name)
    if(NOT TARGET ${target})
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "TITLE;GENERIC_NAME;SUMMARY"
                          "KEYWORDS;DESCRIPTION;SCREENSHOTS")
    set(_id "${_id_prefix}.${name}")
    set(_manifest "${_manifest}window ${target} ${ARG_TITLE}\n" PARENT_SCOPE)
    set(_contents "${_contents} * ${target}: the ${ARG_TITLE}, a window program\n" PARENT_SCOPE)

    if(WIN32 AND _windeployqt)
        install(CODE "execute_process(COMMAND \"${_windeployqt}\" --no-translations
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
            COMMAND_ERROR_IS_FATAL ANY)" COMPONENT ${_component})
    elseif(WIN32)
        message(WARNING "windeployqt not found: the ZIP will lack the Qt libraries ${target} needs")
    endif()
    if(NOT _linux_desktop)
        return()
    endif()
    _tarnkit_manual(${target})

    set(ARG_NAME "${ARG_TITLE}")
    list(JOIN ARG_KEYWORDS ";" _keywords)
    set(_keywords "${_keywords};")
    list(JOIN _categories ";" _desktop_categories)
    set(_desktop_categories "${_desktop_categories};")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/program.desktop.in"
                   "${_generated}/${_id}.desktop" @ONLY)

    _tarnkit_xml_escape(ARG_NAME "${ARG_NAME}")
    _tarnkit_xml_escape(ARG_SUMMARY "${ARG_SUMMARY}")
    set(_description "")
    foreach(paragraph IN LISTS ARG_DESCRIPTION)
        _tarnkit_xml_escape(paragraph "${paragraph}")
        string(APPEND _description "    <p>${paragraph}</p>\n")
    endforeach()
    set(_screenshots "")
    set(_type " type=\"default\"")
    list(LENGTH ARG_SCREENSHOTS _count)
    math(EXPR _last "${_count} - 1")
    foreach(i RANGE 0 ${_last} 2)
        math(EXPR j "${i} + 1")
        list(GET ARG_SCREENSHOTS ${i} _file)
        list(GET ARG_SCREENSHOTS ${j} _caption)
        _tarnkit_xml_escape(_caption "${_caption}")
        string(APPEND _screenshots "    <screenshot${_type}>\n"
               "      <caption>${_caption}</caption>\n"
               "      <image>${_site_base}screenshots/${_file}.png</image>\n"
               "    </screenshot>\n")
        set(_type "")
    endforeach()
    list(TRANSFORM _categories PREPEND "    <category>" OUTPUT_VARIABLE _categories)
    list(TRANSFORM _categories APPEND "</category>")
    list(JOIN _categories "\n" _categories)
    foreach(text _description _screenshots)
        string(REGEX REPLACE "\n$" "" ${text} "${${text}}")
    endforeach()
    configure_file("${PROJECT_SOURCE_DIR}/packaging/program.metainfo.xml.in"
                   "${_generated}/${_id}.metainfo.xml" @ONLY)

    install(FILES "${_generated}/${_id}.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT ${_component})
    install(FILES "${_generated}/${_id}.metainfo.xml"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT ${_component})

    set(_pngs "")
    foreach(size IN LISTS _icon_sizes)
        set(_png "${_generated}/icons/${size}x${size}/apps/${_id}.png")
        list(APPEND _pngs "${_png}")
        install(FILES "${_png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
                COMPONENT ${_component})
    endforeach()
    add_custom_command(OUTPUT ${_pngs}
        COMMAND make_icon --png "${_generated}/icons" "${_id}" ${_icon_sizes}
        DEPENDS make_icon
        COMMENT "Drawing the menu icons of ${target}" VERBATIM)
    add_custom_target(${target}_menu_icons ALL DEPENDS ${_pngs})
endfunction()

# A command-line program: _tarnkit_command_program(TARGET SUMMARY).
function(_tarnkit_command_program target summary)
    if(NOT TARGET ${target})
        return()
    endif()
    set(_manifest "${_manifest}command ${target}\n" PARENT_SCOPE)
    set(_contents "${_contents} * ${target}: ${summary}\n" PARENT_SCOPE)
    if(_linux_desktop)
        _tarnkit_manual(${target})
    endif()
endfunction()

_tarnkit_window_program(tarnwick-subnet SubnetCalculator
    TITLE "Tarnwick Subnet Calculator"
    GENERIC_NAME "Subnet Calculator"
    SUMMARY "Describe, split and size IPv4 and IPv6 networks"
    KEYWORDS subnet CIDR IPv4 IPv6 netmask network prefix
    DESCRIPTION
        "Tarnwick Subnet Calculator describes an IPv4 or IPv6 network as you type it: its netmask and wildcard, its network and broadcast addresses, its first and last usable addresses and how many hosts it holds."
        "It splits the network into the subnets of a longer prefix, and finds the smallest block at the network's start that holds a given number of hosts."
        "It works entirely offline and never connects to a network."
    SCREENSHOTS
        subnet-default "A network described as it is typed"
        subnet-split "A network split into subnets of a longer prefix"
        subnet-fit "The smallest block that holds a number of hosts")

_tarnkit_window_program(tarnwick-planner AddressPlanner
    TITLE "Tarnwick Address Planner"
    GENERIC_NAME "Address Planner"
    SUMMARY "Plan, summarise and check IPv4 and IPv6 address space"
    KEYWORDS subnet CIDR IPv4 IPv6 network plan VLSM summarise aggregate allocation
    DESCRIPTION
        "Tarnwick Address Planner gives each of several named host counts the smallest block inside a parent network, largest first and packed without gaps, and shows what is left free."
        "It summarises a pasted list of networks, addresses and ranges into the fewest CIDR blocks, finds the free space of a parent network, and points out duplicate, overlapping and misplaced entries."
        "Its answers can be copied or exported as CSV or JSON. It works entirely offline and never connects to a network."
    SCREENSHOTS
        planner-plan "Named requests planned inside a parent network"
        planner-summary "A list summarised into blocks, with its findings"
        planner-free "The free space left in a parent network")

_tarnkit_command_program(tarnwick-ip "describes, splits, fits and plans networks on the command line")

file(WRITE "${_generated}/programs.txt" "${_manifest}")

if(TARNKIT_BUILD_TESTS)
    if(TARGET make_icon)
        add_test(NAME package_icon_matches_drawing
                 COMMAND make_icon --check "${PROJECT_SOURCE_DIR}/icon.ico")
    endif()
    if(_linux_desktop)
        # Installs the component into a scratch prefix and validates what a
        # desktop reads there; skipped without the validators.
        add_test(NAME package_metadata
                 COMMAND "${PROJECT_SOURCE_DIR}/tests/package/check_metadata.sh"
                         "${PROJECT_BINARY_DIR}" "${PROJECT_BINARY_DIR}/package-metadata"
                         "${PROJECT_SOURCE_DIR}/man")
        set_tests_properties(package_metadata PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    endif()
endif()

if(NOT PROJECT_IS_TOP_LEVEL)
    return()  # the including project makes its own packages
endif()

if(_linux_desktop)
    # What Debian asks of every package in /usr/share/doc/PACKAGE: its copyright,
    # in the machine-readable format, with LICENSE's terms (each line indented,
    # a blank one as " ."), and its changelog.
    set(_doc "${CMAKE_INSTALL_DATADIR}/doc/${_package}")
    string(REGEX REPLACE "\n+$" "" _license_text "${_license_terms}")
    string(REPLACE "\n" "\n " _license_text " ${_license_text}")
    string(REPLACE "\n \n" "\n .\n" _license_text "${_license_text}")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${_generated}/doc/copyright"
                   @ONLY)
    install(FILES "${_generated}/doc/copyright" DESTINATION "${_doc}" COMPONENT ${_component})

    # The release's day in the form of RFC 5322, at midnight UTC.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C
                            date -u -R -d "${TARNKIT_RELEASE_DATE} 00:00 UTC"
                    OUTPUT_VARIABLE _changelog_date OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in"
                   "${_generated}/doc/changelog.Debian" @ONLY)
    _tarnkit_install_gzipped(package_changelog "${_generated}/doc/changelog.Debian" "${_doc}")

    # The tags of lintian that are wrong for this package (each one says why).
    configure_file("${PROJECT_SOURCE_DIR}/packaging/lintian-overrides.in"
                   "${_generated}/lintian/${_package}" @ONLY)
    install(FILES "${_generated}/lintian/${_package}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" COMPONENT ${_component})
elseif(WIN32)
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . COMPONENT ${_component})
endif()

set(CPACK_PACKAGE_NAME ${_package})
set(CPACK_PACKAGE_VENDOR "${TARNKIT_DEVELOPER}")
set(CPACK_PACKAGE_VERSION "${tarnwick_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TARNKIT_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TARNKIT_SITE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline IPv4 and IPv6 network tools")
set(CPACK_PACKAGE_DESCRIPTION "The Tarnwick tools work out IPv4 and IPv6 networks: what a network
holds, how it splits into subnets and how many hosts fit in it. They work
entirely offline and never connect to a network.

This package holds:
${_contents}")
# The "applications" component alone: no headers, libraries or CMake files.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${_component};/")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARNKIT_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(_manifest MATCHES "(^|\n)window ")
    # Qt loads its X11 plugin at run time, out of dpkg-shlibdeps' sight; the
    # theme falls back to DejaVu Sans or Liberation Sans.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-liberation")
endif()
include(CPack)
