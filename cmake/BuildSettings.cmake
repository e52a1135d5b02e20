# Settings that the About dialog shows; one place, neutral defaults.
set(LPT_SUPPORT_WEB "https://example.org/lpt-channels" CACHE STRING "Support web page shown in About")
set(LPT_SUPPORT_EMAIL "support@example.org" CACHE STRING "Support e-mail address shown in About")
set(LPT_RELEASE_YEAR "2026" CACHE STRING "Release year shown in About")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
