# One place for the warnings and Qt's strict defines; every target links it.
option(LPT_WERROR "Treat warnings as errors" $ENV{CI})

add_library(lpt_common_config INTERFACE)
target_compile_options(lpt_common_config INTERFACE
  -Wall -Wextra -Wpedantic
  $<$<BOOL:${LPT_WERROR}>:-Werror>)
target_compile_definitions(lpt_common_config INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER)

# Sanitizer builds (see CMakePresets.json): -DLPT_SANITIZE=address,undefined or thread.
set(LPT_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread)")
if(LPT_SANITIZE)
  target_compile_options(lpt_common_config INTERFACE -fsanitize=${LPT_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(lpt_common_config INTERFACE -fsanitize=${LPT_SANITIZE})
else()
  # Hardening as Debian builds its packages: checked string and memory calls
  # where the compiler optimizes (the sanitizers check those themselves).
  target_compile_definitions(lpt_common_config INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
# The program's relocations read-only and bound at start.
target_link_options(lpt_common_config INTERFACE -Wl,-z,relro -Wl,-z,now)
# The rest of what Debian's dpkg-buildflags gives a package build (with
# hardening=+all): a canary in every function with an array or an address
# taken, control-flow protection where the processor has it, and format
# strings that cannot be data.
include(CheckCXXCompilerFlag)
target_compile_options(lpt_common_config INTERFACE -fstack-protector-strong -Wformat -Werror=format-security)
check_cxx_compiler_flag(-fcf-protection LPT_HAS_CF_PROTECTION)
if(LPT_HAS_CF_PROTECTION)
  target_compile_options(lpt_common_config INTERFACE -fcf-protection)
endif()
