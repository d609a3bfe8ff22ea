# Installation layout and the Debian package. Included last, once every
# program target exists.
include(GNUInstallDirs)

set(CORVANTA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/corvanta)

foreach(program corvanta corvanta-dealer corvanta-tool)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The shipped files a new application folder is filled with on first start.
install(FILES
  ${CORVANTA_DIST_DIR}/Simplified.lng
  ${CORVANTA_DIST_DIR}/Traditional.lng
  ${CORVANTA_DIST_DIR}/English.lng
  ${CORVANTA_DIST_DIR}/Distribution.dst
  ${PROJECT_SOURCE_DIR}/dist/Chart.ind
  ${PROJECT_SOURCE_DIR}/dist/chartind.dat
  DESTINATION ${CORVANTA_SHARE_DIR})
# Pictures and the agreement, each when the tree ships it.
foreach(file login.png confirm.rtf cvt.ico)
  if(EXISTS ${PROJECT_SOURCE_DIR}/dist/${file})
    install(FILES ${PROJECT_SOURCE_DIR}/dist/${file} DESTINATION ${CORVANTA_SHARE_DIR})
  endif()
endforeach()

# Desktop integration.
install(FILES ${PROJECT_SOURCE_DIR}/dist/desktop/com.corvanta.Corvanta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/dist/desktop/com.corvanta.Corvanta.metainfo.xml
               ${CMAKE_BINARY_DIR}/dist/com.corvanta.Corvanta.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/com.corvanta.Corvanta.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/corvanta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/corvanta-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME corvanta.png)
endforeach()

# Manual pages, with the version filled in.
foreach(page corvanta corvanta-dealer corvanta-tool)
  configure_file(${PROJECT_SOURCE_DIR}/dist/man/${page}.1 ${CMAKE_BINARY_DIR}/dist/man/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/dist/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The practice desk's service, installed but not enabled.
install(FILES ${PROJECT_SOURCE_DIR}/dist/systemd/corvanta-dealer.service
        DESTINATION lib/systemd/system)

# The Debian package: corvanta_<version>_amd64.deb, its library dependencies
# computed by dpkg-shlibdeps; the platform plugin and fonts are loaded at run
# time, so they are named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanta)
set(CPACK_PACKAGE_VERSION ${CORVANTA_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "Corvanta")
set(CPACK_PACKAGE_CONTACT "Corvanta <support@corvanta.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trading terminal for spot precious metals and currencies")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop terminal for a dealer's customers: live prices, market and pending orders,\n"
    "account figures, charts with indicators, news and statements; with a practice\n"
    "dealer server and a tool for the terminal's files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)

add_test(NAME install_tree
  COMMAND ${PROJECT_SOURCE_DIR}/dist/check_install.sh ${CMAKE_BINARY_DIR} ${CORVANTA_VERSION_TEXT})
