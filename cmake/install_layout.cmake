# Where Wirlo's files are installed: the one statement of it. Every
# directory lies under CMAKE_INSTALL_PREFIX where GNUInstallDirs puts its
# kind, unless WIRLO_<NAME> sets it (relative to the prefix, or absolute);
# the Makefile's variables of the same names reach these. Besides the
# install() rules, configuring writes install_layout.txt in the build tree:
# each installed file's full path, without DESTDIR, one a line, for make
# uninstall to take back exactly those.
include(GNUInstallDirs)

option(WIRLO_INSTALL_BIN "Install a copy of the saver in the bin directory too" OFF)

# Sets WIRLO_<NAME>_DEST (as install() takes it) and WIRLO_<NAME>_FULL.
macro(wirlo_install_dir name default description)
  set(WIRLO_${name} "" CACHE PATH "${description} (empty: ${default})")
  if(WIRLO_${name} STREQUAL "")
    set(WIRLO_${name}_DEST ${default})
  else()
    set(WIRLO_${name}_DEST ${WIRLO_${name}})
  endif()
  if(IS_ABSOLUTE ${WIRLO_${name}_DEST})
    set(WIRLO_${name}_FULL ${WIRLO_${name}_DEST})
  else()
    set(WIRLO_${name}_FULL ${CMAKE_INSTALL_PREFIX}/${WIRLO_${name}_DEST})
  endif()
endmacro()

wirlo_install_dir(BINDIR ${CMAKE_INSTALL_BINDIR} "Where WIRLO_INSTALL_BIN puts the saver")
wirlo_install_dir(MAN6DIR ${CMAKE_INSTALL_MANDIR}/man6 "Where the manual page goes")
wirlo_install_dir(XSS_CONFIG_DIR ${CMAKE_INSTALL_DATADIR}/xscreensaver/config
                  "Where XScreenSaver reads its hacks' descriptions")
wirlo_install_dir(XSS_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
                  "Where XScreenSaver looks for its hacks")
wirlo_install_dir(SAVER_DESKTOP_DIR ${CMAKE_INSTALL_DATADIR}/applications/screensavers
                  "Where MATE's saver reads its savers' desktop entries")
# lib, not the multiarch library directory: systemd's user manager reads
# units from /usr/lib/systemd/user and /usr/local/lib/systemd/user.
wirlo_install_dir(USER_UNIT_DIR lib/systemd/user
                  "Where systemd's user manager reads the idle watch's unit")

set(WIRLO_HACK ${WIRLO_XSS_HACK_DIR_FULL}/wirlo)
configure_file(${CMAKE_SOURCE_DIR}/saver/wirlo.desktop.in ${CMAKE_BINARY_DIR}/wirlo.desktop @ONLY)
# The idle watch's user unit runs the same program.
configure_file(${CMAKE_SOURCE_DIR}/saver/wirlo-idle.service.in ${CMAKE_BINARY_DIR}/wirlo-idle.service
               @ONLY)

set(WIRLO_INSTALLED_FILES "")
# install() of the program (PROGRAM) or of a file (FILE) into the directory
# NAME, which also enters the list of what is installed.
function(wirlo_install kind what name)
  if(kind STREQUAL "PROGRAM")
    install(TARGETS ${what} DESTINATION ${WIRLO_${name}_DEST})
    set(file ${what})
  else()
    install(FILES ${what} DESTINATION ${WIRLO_${name}_DEST})
    get_filename_component(file ${what} NAME)
  endif()
  set(WIRLO_INSTALLED_FILES "${WIRLO_INSTALLED_FILES}${WIRLO_${name}_FULL}/${file}\n"
      PARENT_SCOPE)
endfunction()

if(WIRLO_INSTALL_BIN)
  wirlo_install(PROGRAM wirlo BINDIR)
endif()
wirlo_install(FILE ${WIRLO_MAN_PAGE} MAN6DIR)
wirlo_install(FILE ${CMAKE_SOURCE_DIR}/saver/wirlo.xml XSS_CONFIG_DIR)
wirlo_install(PROGRAM wirlo XSS_HACK_DIR)
wirlo_install(FILE ${CMAKE_BINARY_DIR}/wirlo.desktop SAVER_DESKTOP_DIR)
wirlo_install(FILE ${CMAKE_BINARY_DIR}/wirlo-idle.service USER_UNIT_DIR)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/install_layout.txt CONTENT "${WIRLO_INSTALLED_FILES}"
     @ONLY)
