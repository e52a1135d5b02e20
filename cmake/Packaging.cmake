# The Debian package: `cpack -G DEB` in the build tree (after the build)
# makes lpt-channels_<version>_<arch>.deb with everything `cmake --install`
# puts in place under /usr, stripped. Its dependencies come from
# dpkg-shlibdeps (Debian package dpkg-dev). The desktop, MIME and icon
# caches are brought up to date by the triggers of the packages that own
# them (shared-mime-info, desktop-file-utils, hicolor-icon-theme), which
# watch the folders our files go to.

# The documentation Debian asks of every package: the copyright file and a
# changelog, compressed as the policy says (gzip -9n: no name, no time). The
# changelog and lintian's overrides are the package's own: they go into the
# package (component debian), not into a `cmake --install` tree.
string(TIMESTAMP LPT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/docs/debian/copyright ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
if(LPT_GZIP)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
    COMMAND ${LPT_GZIP} -9n -c ${CMAKE_BINARY_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
    COMMENT "Package: changelog.Debian.gz")
  add_custom_target(lpt_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
  install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reports of the package that is meant so, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/docs/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lpt-channels
  COMPONENT debian EXCLUDE_FROM_ALL)
# The package holds what every install does, and the debian component.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lpt-channels)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Our sources packaged: a Debian revision, so not a native package.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_VENDOR "lpt-channels")
set(CPACK_PACKAGE_CONTACT "${LPT_SUPPORT_EMAIL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LPT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LPT_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private port library is found through the program's RUNPATH.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/${LPT_PRIVATE_LIBDIR})
# What no program links, so dpkg-shlibdeps cannot find: Qt's translations,
# from which the window opens Qt's own dialogs in Russian (qtbase_ru.qm), and
# libsystemd, which a run under systemd loads to tell the manager of itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libsystemd0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The window's help viewer; the program runs without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xchm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "systemd")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plans and switches the channels of a relay board on the parallel port")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "lpt-channels plans a timetable for up to 104 relay channels (duration, the
channel after whose end each starts, delay) and plays it on a one-second
clock, switching a latch board on the PC's parallel port through ppdev. A
window (Russian interface) edits projects, draws the timeline and runs
them; a command-line runner checks, builds and plays projects without a
display, and systemd user units play a show at boot or at calendar times,
with every output switched off after it.")
# No maintainer scripts: nothing is left to do at install or removal (the
# desktop, MIME and icon caches have their triggers), and after `dpkg -r` no
# "rc" entry stays behind.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageWithoutScripts.cmake)
include(CPack)
