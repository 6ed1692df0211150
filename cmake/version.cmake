# The release number lives in one place, the top entry of debian/changelog,
# which dpkg-buildpackage reads too. Everything else takes it from here:
# WIRLO_VERSION ("1.0.0") and its parts, and the generated wirlo_version.h.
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
