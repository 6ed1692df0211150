# The release number lives in one place, the top entry of debian/changelog,
# which dpkg-buildpackage reads too. Everything else takes it from here:
# WIRLO_VERSION ("1.0.0") and its parts, the generated wirlo_version.h, and
# the manual page, whose header shows the version and the release's date.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog WIRLO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT WIRLO_CHANGELOG_TOP MATCHES "^wirlo \\(([0-9]+)\\.([0-9]+)\\.([0-9]+)\\)")
  message(FATAL_ERROR "debian/changelog: the top entry does not start with \"wirlo (X.Y.Z)\"")
endif()
set(WIRLO_VERSION_MAJOR ${CMAKE_MATCH_1})
set(WIRLO_VERSION_MINOR ${CMAKE_MATCH_2})
set(WIRLO_VERSION_PATCH ${CMAKE_MATCH_3})
set(WIRLO_VERSION ${WIRLO_VERSION_MAJOR}.${WIRLO_VERSION_MINOR}.${WIRLO_VERSION_PATCH})
set(WIRLO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wirlo_version.h.in
               ${WIRLO_GENERATED_DIR}/wirlo_version.h @ONLY)

# The entry's trailer line: " -- Name <mail>  Tue, 22 Dec 2026 10:00:00 +0000".
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog WIRLO_CHANGELOG_TRAILERS REGEX "^ -- ")
list(GET WIRLO_CHANGELOG_TRAILERS 0 WIRLO_CHANGELOG_TRAILER)
if(NOT WIRLO_CHANGELOG_TRAILER MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog: the top entry's trailer has no RFC 2822 date")
endif()
set(WIRLO_DAY ${CMAKE_MATCH_1})
set(WIRLO_YEAR ${CMAKE_MATCH_3})
set(WIRLO_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND WIRLO_MONTHS ${CMAKE_MATCH_2} WIRLO_MONTH)
math(EXPR WIRLO_MONTH "${WIRLO_MONTH} + 1")
string(REGEX REPLACE "^(.)$" "0\\1" WIRLO_MONTH ${WIRLO_MONTH})
string(REGEX REPLACE "^(.)$" "0\\1" WIRLO_DAY ${WIRLO_DAY})
set(WIRLO_DATE ${WIRLO_YEAR}-${WIRLO_MONTH}-${WIRLO_DAY})
set(WIRLO_MAN_PAGE ${CMAKE_BINARY_DIR}/wirlo.6)
configure_file(${CMAKE_SOURCE_DIR}/docs/wirlo.6 ${WIRLO_MAN_PAGE} @ONLY)
