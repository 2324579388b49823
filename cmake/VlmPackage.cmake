# The Debian package of the tool set: `cpack -G DEB` in the build folder
# (scripts/package.sh). Its dependencies come from the libraries the programs
# link (dpkg-shlibdeps); the desktop, MIME and icon caches are refreshed by the
# triggers of the packages that own them.
set(CPACK_PACKAGE_NAME vlm)
set(CPACK_PACKAGE_VENDOR "VLM developers")
set(CPACK_PACKAGE_CONTACT "VLM maintainers <maintainers@vlm.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator and project editor for protection relays")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop tools for commissioning and servicing microprocessor protection
relays of electrical substations: VLM, the configurator (settings, events,
disturbance records, measurements, breaker control, clock and identity over
a USB virtual COM port or Modbus RTU); Prodex, the project editor (objects,
substations, connections and devices, one settings file each); vlmctl, the
same from the command line; and vdevice, a virtual device on a
pseudo-terminal for practice and tests.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1) # the first package of this version
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vlm_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: xdg-open opens the
# guide, reports and folders.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# What Debian asks of every package: the copyright and a compressed changelog.
if(UNIX AND NOT APPLE)
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${doc})
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/debian/changelog > ${changelog}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
  add_custom_target(vlm_changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION ${doc})
  # The device profiles are in Windows-1251 on purpose: it is the devices' own encoding.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides RENAME ${CPACK_PACKAGE_NAME}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
endif()

include(CPack)
