# What the About dialog shows and opens. They are settings of whoever builds
# the program (-DLPT_SUPPORT_WEB=... etc.); the defaults point nowhere real.
set(LPT_SUPPORT_WEB "https://example.org/lpt-channels" CACHE STRING "Support web page shown and opened in About")
set(LPT_SUPPORT_EMAIL "support@example.org" CACHE STRING "Support e-mail address shown in About (opened as mailto:)")
set(LPT_RELEASE_YEAR "2026" CACHE STRING "Release year shown in About")
# Who makes the Debian package and where its users read of it (the control
# file's Maintainer and Homepage): settings of whoever builds the package.
set(LPT_PACKAGE_MAINTAINER "lpt-channels <${LPT_SUPPORT_EMAIL}>" CACHE STRING
  "Maintainer of the Debian package: Name <e-mail>")
set(LPT_PACKAGE_HOMEPAGE "${LPT_SUPPORT_WEB}" CACHE STRING "Homepage of the Debian package")

# The values end up inside C string literals.
foreach(setting LPT_SUPPORT_WEB LPT_SUPPORT_EMAIL LPT_RELEASE_YEAR)
  if("${${setting}}" MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "${setting} must not contain quotes, backslashes or line breaks: '${${setting}}'")
  endif()
endforeach()
if(NOT LPT_SUPPORT_EMAIL MATCHES "^[^@ ]+@[^@ ]+$")
  message(FATAL_ERROR "LPT_SUPPORT_EMAIL is no e-mail address: '${LPT_SUPPORT_EMAIL}'")
endif()
if(NOT LPT_PACKAGE_MAINTAINER MATCHES "^[^<>\n]*[^ <>\n] <[^@ <>]+@[^@ <>]+>$")
  message(FATAL_ERROR "LPT_PACKAGE_MAINTAINER is not 'Name <e-mail>': '${LPT_PACKAGE_MAINTAINER}'")
endif()
if(NOT LPT_PACKAGE_HOMEPAGE MATCHES "^https?://[^ \n]+$")
  message(FATAL_ERROR "LPT_PACKAGE_HOMEPAGE is no http(s) address: '${LPT_PACKAGE_HOMEPAGE}'")
endif()

# The installed tree (FHS): the program in bin/, its help file in
# share/lpt-channels/, its private port library and the window's program in
# lib/lpt-channels/ with the devices' program (the build tree has both beside
# the command in bin/).
set(LPT_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/lpt-channels)
set(LPT_HELP_DATADIR ${CMAKE_INSTALL_DATADIR}/lpt-channels)
file(RELATIVE_PATH LPT_HELP_DIR_FROM_PROGRAM /prefix/${LPT_PRIVATE_LIBDIR} /prefix/${LPT_HELP_DATADIR})
file(RELATIVE_PATH LPT_PRIVATE_LIBDIR_FROM_PROGRAM /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${LPT_PRIVATE_LIBDIR})

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
