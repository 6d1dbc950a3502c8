# SPDX-License-Identifier: MIT
# What a release says about itself, read from the files the project keeps:
# the date of this version's entry in CHANGELOG.md (QW_RELEASE_DATE, for
# the AppStream metadata and the manual page), the Debian changelog made
# from the whole of CHANGELOG.md, and the machine-readable copyright file
# made from LICENSE. Included by cmake/install.cmake, which sets the
# package's version, revision and contact first.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/LICENSE)

file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md QW_CHANGELOG_LINES)
string(REPLACE "." "\\." QW_VERSION_PATTERN "${PROJECT_VERSION}")
set(QW_RELEASE_DATE "")
foreach(line IN LISTS QW_CHANGELOG_LINES)
  if(line MATCHES "^## \\[${QW_VERSION_PATTERN}\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    set(QW_RELEASE_DATE ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT QW_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## [${PROJECT_VERSION}] - YYYY-MM-DD\" for this version")
endif()

# An RFC 2822 date of a day, at noon UTC, as Debian's changelog wants it.
function(qw_debian_date day out)
  execute_process(COMMAND env LC_ALL=C date -u -R -d "${day} 12:00 UTC"
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "CHANGELOG.md: ${day} is not a date")
  endif()
  set(${out} "${stamp}" PARENT_SCOPE)
endfunction()

# Each "## [V] - D" entry becomes "quarrowind (V-REV) unstable; ..." with
# its sections as items ("### Added" as "* Added:") and their bullets and
# continuation lines indented under them. The text before the first entry
# (and an [Unreleased] one) is the file's own, not a release's.
set(QW_DEBIAN_CHANGELOG "")
set(entry "")
set(trailer "")
foreach(line IN LISTS QW_CHANGELOG_LINES)
  if(line MATCHES "^## \\[([0-9][0-9.]*)\\] - ([0-9-]+)$")
    if(entry)
      string(APPEND QW_DEBIAN_CHANGELOG "${entry}\n${trailer}\n\n")
    endif()
    qw_debian_date(${CMAKE_MATCH_2} stamp)
    set(entry "quarrowind (${CMAKE_MATCH_1}-${QW_PACKAGE_REVISION}) unstable; urgency=medium\n")
    set(trailer " -- ${QW_PACKAGE_CONTACT}  ${stamp}")
  elseif(line MATCHES "^## ")
    if(entry)
      string(APPEND QW_DEBIAN_CHANGELOG "${entry}\n${trailer}\n\n")
    endif()
    set(entry "")
  elseif(entry)
    if(line MATCHES "^### (.*)$")
      string(APPEND entry "\n  * ${CMAKE_MATCH_1}:\n")
    elseif(line MATCHES "^- (.*)$")
      string(APPEND entry "    - ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)$")
      string(APPEND entry "      ${CMAKE_MATCH_1}\n")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "CHANGELOG.md: a line of an entry that is not a section, a bullet or its continuation: ${line}")
    endif()
  endif()
endforeach()
if(entry)
  string(APPEND QW_DEBIAN_CHANGELOG "${entry}\n${trailer}\n")
endif()
string(REGEX REPLACE "\n+$" "\n" QW_DEBIAN_CHANGELOG "${QW_DEBIAN_CHANGELOG}")
# Written only when it changed, so the package's changelog is not made anew
# at every configure.
file(WRITE ${CMAKE_BINARY_DIR}/debian/changelog.Debian.new "${QW_DEBIAN_CHANGELOG}")
configure_file(${CMAKE_BINARY_DIR}/debian/changelog.Debian.new ${CMAKE_BINARY_DIR}/debian/changelog.Debian COPYONLY)

# The licence's text as a copyright file's paragraph: every line indented
# by one space, an empty one as " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE QW_LICENSE_LINES)
set(QW_LICENSE_TEXT "")
set(started OFF)
foreach(line IN LISTS QW_LICENSE_LINES)
  if(line MATCHES "^Permission is hereby granted")
    set(started ON)
  endif()
  if(started)
    if(line STREQUAL "")
      string(APPEND QW_LICENSE_TEXT " .\n")
    else()
      string(APPEND QW_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" QW_LICENSE_TEXT "${QW_LICENSE_TEXT}")
# The template's own comment lines are not part of the file.
file(READ ${CMAKE_SOURCE_DIR}/cmake/copyright.in QW_COPYRIGHT_TEMPLATE)
string(REGEX REPLACE "^(#[^\n]*\n)+" "" QW_COPYRIGHT_TEMPLATE "${QW_COPYRIGHT_TEMPLATE}")
set(QW_COPYRIGHT_COMMENT "")
set(QW_COPYRIGHT_BUNDLED "")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/copyright CONTENT "${QW_COPYRIGHT_TEMPLATE}" @ONLY)
