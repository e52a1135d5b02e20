# Run by CPack once the Debian package is made (CPACK_POST_BUILD_SCRIPTS):
# takes out the postinst and postrm that CPack writes for a shared object
# under /usr/lib/*/. They run ldconfig, which our private port library
# (found through the programs' RUNPATH) does not need; and dpkg keeps a
# package that has a postrm as "rc" after `dpkg -r`, waiting to purge it.
find_program(LPT_DPKG_DEB dpkg-deb)
if(NOT LPT_DPKG_DEB)
  message(FATAL_ERROR "dpkg-deb (Debian package dpkg) is needed to finish the package")
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${LPT_DPKG_DEB} --raw-extract "${deb}" "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not open ${deb}")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND ${LPT_DPKG_DEB} --root-owner-group --build "${tree}" "${deb}"
    OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not build ${deb} again")
  endif()
endforeach()
