# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build build --target package`)
# makes vistrelo_<version>_amd64.deb from the install rules.
set(CPACK_PACKAGE_NAME vistrelo)
set(CPACK_PACKAGE_VENDOR "Vistrelo developers")
set(CPACK_PACKAGE_CONTACT "Vistrelo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for internet television channels")
set(CPACK_PACKAGE_DESCRIPTION
  "Vistrelo keeps an up-to-date list of internet television channels from its list\n"
  "service and plays the one you click, with a country filter, full screen, always on\n"
  "top and frameless views, master volume, media keys (MPRIS) and M3U playlists.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

include(GNUInstallDirs)
# Licence GPL-3.0-or-later (LICENSE); the package carries it as Debian expects, in
# machine-readable form in /usr/share/doc/vistrelo/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vistrelo)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# No Homepage field: the project has no public address yet.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the program links come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# libmpv is opened at run time (dlopen), so dpkg-shlibdeps cannot see it: name its package.
# pkg-config's mpv version is the client API's; its major version names the library file.
string(REGEX MATCH "^[0-9]+" _mpv_major "${MPV_VERSION}")
set(VISTRELO_MPV_PACKAGE libmpv${_mpv_major})
execute_process(COMMAND dpkg-query -S "libmpv.so.${_mpv_major}"
  OUTPUT_VARIABLE _mpv_owner ERROR_QUIET RESULT_VARIABLE _mpv_status)
string(REGEX MATCH "^[^:,]+" _mpv_owner "${_mpv_owner}")
if(_mpv_status EQUAL 0 AND _mpv_owner)
  set(VISTRELO_MPV_PACKAGE ${_mpv_owner})
endif()
# Sound goes through ALSA; on a PulseAudio or PipeWire desktop ALSA needs its Pulse plugin.
# Qt opens no window without its platform plugins, which Qt's own packages only recommend.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VISTRELO_MPV_PACKAGE}, libasound2-plugins, qt6-qpa-plugins")
# Not needed to start, but expected: a sound server, the fonts the windows ask for (metric
# replacements of Arial), OpenGL drivers for the picture and certificates for TLS streams.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "pulseaudio | pipewire-pulse, fonts-liberation2, fonts-dejavu-core, libgl1-mesa-dri, ca-certificates")

include(CPack)
