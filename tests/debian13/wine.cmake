# The Windows build under trixie's Wine 10, which shows a child window's
# OpenGL on the screen: the Wine tests built here, run in the root with a
# prefix of their own and WIRLO_WINE_ON_SCREEN=1, so that the knot is looked
# for in the root window's pixels, full screen and in a preview; then the
# installer and its uninstaller. Included by CMakeLists.txt, whose
# debian13_test this uses. With only wine64, every wine command first says
# that wine32 is missing: the saver and the installer are 64-bit.
if(NOT TARGET wine_tests)
  return()
endif()
list(APPEND DEBIAN13_PACKAGES wine wine64)

# One prefix for the saver's tests, one for the installer's, as on the
# build machine; both made by trixie's wineboot.
foreach(prefix wine installer)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${prefix}-prefix)
  debian13_test(${prefix}.MakePrefix ENVIRONMENT WIRLO_WINE_PREFIX=${dir}
                COMMAND $<TARGET_FILE:make_${prefix}_prefix>)
  set_tests_properties(debian13.${prefix}.MakePrefix PROPERTIES
                       FIXTURES_SETUP debian13_${prefix}_prefix
                       RESOURCE_LOCK debian13_${prefix}_prefix)
endforeach()

debian13_test(WineSaver
  ENVIRONMENT WIRLO_WINE_PREFIX=${CMAKE_CURRENT_BINARY_DIR}/wine-prefix WIRLO_WINE_ON_SCREEN=1
  BIND ${WIRLO_WINDOWS_BUILD}
  COMMAND ${DEBIAN13_EACH} $<TARGET_FILE:wine_tests> "WineSaver.*")
set_tests_properties(debian13.WineSaver PROPERTIES
  FIXTURES_REQUIRED "debian13;debian13_wine_prefix" RESOURCE_LOCK debian13_wine_prefix
  TIMEOUT 900)

# The installer that make package builds, from the build machine's makensis.
debian13_test(WineInstaller
  ENVIRONMENT WIRLO_WINE_PREFIX=${CMAKE_CURRENT_BINARY_DIR}/installer-prefix
  BIND ${WIRLO_WINDOWS_BUILD}
  COMMAND ${DEBIAN13_EACH} $<TARGET_FILE:installer_tests> "*")
set_tests_properties(debian13.WineInstaller PROPERTIES
  FIXTURES_REQUIRED "debian13;debian13_installer_prefix;installer_file"
  RESOURCE_LOCK debian13_installer_prefix TIMEOUT 900)
