# The standard layout under the prefix, and a Debian package of it (cpack -G DEB). The
# program finds its help relative to its own path, so the prefix can be moved.
include(GNUInstallDirs)

install(TARGETS varnek varnek-install RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(hlp varnek.hlp smallhlp.hlp)
  install(FILES ${PROJECT_SOURCE_DIR}/data/help/${hlp} DESTINATION ${CMAKE_INSTALL_DATADIR}/varnek)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/varnek.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/varnek-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME varnek.xml)
configure_file(${PROJECT_SOURCE_DIR}/data/desktop/varnek.metainfo.xml
               ${PROJECT_BINARY_DIR}/data/varnek.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/varnek.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/varnek-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME varnek.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/varnek.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual pages carry the version; they name the help folder relative to the program,
# since a package is installed under another prefix than the build was configured for.
foreach(page varnek.1 varnek-install.1)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/${page} ${PROJECT_BINARY_DIR}/data/${page} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnek)
set(CPACK_PACKAGE_VENDOR "Varnek developers")
set(CPACK_PACKAGE_CONTACT "Varnek developers <varnek@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound sample editor and converter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://varnek.example.org/")
# CPack puts the summary first and indents each line of the body by one space itself; a
# line indented further would be shown verbatim, and an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Varnek holds one sound sample in memory, shows it in a waveform editor,
applies effects (echo, filters, channel mixing, volume, fade, reverse, rate
and speed change), plays and records it, and loads and saves AU, WAV, AIFF,
8SVX, VOC, IRCAM, Sample Vision, HCOM, raw sample data and AVI audio; with
libsndfile it also reads and writes FLAC, MP3, Ogg Vorbis and Opus.

Everything can be driven by REXX scripts, in a window or unattended with
the --batch option, which makes it a converter for batches of files.")
# The window code (Qt) travels inside the program and is loaded at first use, so its
# libraries are stated here rather than found by dpkg-shlibdeps. ALSA and libsndfile are
# bound at run time: without them the program runs without sound or the extra types.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0), libregina3 (>= 3.6), libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), qt6-qpa-plugins (>= 6.4)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2, libsndfile1")
include(CPack)
