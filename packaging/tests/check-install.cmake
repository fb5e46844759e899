# Installs the build into a scratch prefix and checks that the desktop entry, the metainfo, the
# changelog and the installed program agree with each other and with the project version.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DVERSION=... -P check-install.cmake
foreach(var BUILD_DIR PREFIX APP_ID VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-install: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

set(desktop "${PREFIX}/share/applications/${APP_ID}.desktop")
set(metainfo "${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml")
foreach(f "${desktop}" "${metainfo}" "${PREFIX}/share/man/man1/quillmere.1.gz"
          "${PREFIX}/share/doc/quillmere/copyright" "${PREFIX}/share/doc/quillmere/changelog.gz")
  if(NOT EXISTS "${f}")
    problem("not installed: ${f}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "Install layout is wrong:\n${problems}")
endif()

# The launcher runs Exec through PATH, so its program must be one the install puts in bin.
file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec_program "${exec_line}")
if(NOT exec_program OR exec_program MATCHES "/")
  problem("desktop entry Exec should name a program on PATH, not '${exec_line}'")
elseif(NOT EXISTS "${PREFIX}/bin/${exec_program}" OR IS_DIRECTORY "${PREFIX}/bin/${exec_program}")
  problem("desktop entry runs '${exec_program}', which is not installed in bin")
endif()

file(READ "${metainfo}" xml)
string(REGEX MATCH "<id>([^<]*)</id>" _ "${xml}")
if(NOT CMAKE_MATCH_1 STREQUAL APP_ID)
  problem("metainfo id is '${CMAKE_MATCH_1}', expected '${APP_ID}'")
endif()
string(REGEX MATCH "<launchable type=\"desktop-id\">([^<]*)</launchable>" _ "${xml}")
if(NOT CMAKE_MATCH_1 STREQUAL "${APP_ID}.desktop")
  problem("metainfo launchable is '${CMAKE_MATCH_1}', expected the installed '${APP_ID}.desktop'")
endif()
string(REGEX MATCH "<binary>([^<]*)</binary>" _ "${xml}")
if(NOT CMAKE_MATCH_1 STREQUAL exec_program)
  problem("metainfo provides binary '${CMAKE_MATCH_1}', but the desktop entry runs '${exec_program}'")
endif()
# Software centres show the first release as the current version.
string(REGEX MATCH "<release [^>]*version=\"([^\"]*)\"" _ "${xml}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  problem("newest metainfo release is '${CMAKE_MATCH_1}', but the project version is ${VERSION}")
endif()

# dpkg and lintian take the package's version history from the changelog's first entry.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../changelog" changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "^quillmere \\(([^)]*)\\)" _ "${changelog_top}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  problem("newest changelog entry is '${CMAKE_MATCH_1}', but the project version is ${VERSION}")
endif()

if(problems)
  message(FATAL_ERROR "Packaging files disagree:\n${problems}")
endif()
message(STATUS "Install layout and packaging files agree (${APP_ID} ${VERSION})")
