# Installation layout and the Debian packages, one per role. Included last,
# once every program target exists. Each install rule names its component,
# and each component is one package:
#   terminal -> corvanta           the terminal, its shared data, desktop entry, icons
#   fundpage -> corvanta-fundpage  the fund page's embedded browser (a plugin)
#   dealer   -> corvanta-dealer    the practice dealer, its systemd unit
#   tool     -> corvanta-tool      the tool for the terminal's files
# Each package carries its programs' manual pages, the copyright file and
# the changelog.

set(CORVANTA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/corvanta)
set(packaging_debian ${PROJECT_SOURCE_DIR}/dist/debian)
set(packaging_out ${CMAKE_BINARY_DIR}/dist)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_debian}/changelog)

# The changelog's top entry is this release: its version must be the
# project's; the package revision and the release date (AppStream) are its.
file(STRINGS ${packaging_debian}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^corvanta \\(([^)]+)-([^)-]+)\\) ")
  message(FATAL_ERROR "dist/debian/changelog: the first line is not \"corvanta (<version>-<revision>) ...\"")
endif()
set(CORVANTA_PACKAGE_REVISION ${CMAKE_MATCH_2})
if(NOT CMAKE_MATCH_1 STREQUAL CORVANTA_VERSION_TEXT)
  message(FATAL_ERROR "dist/debian/changelog: the top entry is ${CMAKE_MATCH_1}, the project is "
                      "${CORVANTA_VERSION_TEXT}; add an entry for this version")
endif()
file(STRINGS ${packaging_debian}/changelog changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 trailer)
if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "dist/debian/changelog: the top entry's date is not in the form \"Sat, 12 Dec 2026 ...\"")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month LESS 0)
  message(FATAL_ERROR "dist/debian/changelog: no month ${CMAKE_MATCH_2}")
endif()
math(EXPR month "${month} + 1")
foreach(part day month)
  if(${part} LESS 10)
    string(PREPEND ${part} 0)
  endif()
endforeach()
set(CORVANTA_RELEASE_DATE ${year}-${month}-${day})

# Compressed as Debian ships them: gzip at its best, without a time stamp.
function(corvanta_gzip source output)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
corvanta_gzip(${packaging_debian}/changelog ${packaging_out}/changelog.Debian.gz)

# install(... COMPONENT) for every package's documents (copyright,
# changelog) and its lintian overrides, each with its reason.
function(corvanta_package_docs component package)
  install(FILES ${packaging_debian}/copyright ${packaging_out}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${packaging_debian}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME ${package} COMPONENT ${component})
endfunction()

# A program, its manual page with the version filled in, and the documents.
function(corvanta_package_program component program)
  if(NOT TARGET ${program})
    return()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  configure_file(${PROJECT_SOURCE_DIR}/dist/man/${program}.1 ${packaging_out}/man/${program}.1 @ONLY)
  corvanta_gzip(${packaging_out}/man/${program}.1 ${packaging_out}/man/${program}.1.gz)
  install(FILES ${packaging_out}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${component})
endfunction()

# ---- corvanta: the terminal and its data ------------------------------------
corvanta_package_program(terminal corvanta)
corvanta_package_docs(terminal corvanta)
# The shipped files a new application folder is filled with on first start.
install(FILES
  ${CORVANTA_DIST_DIR}/Simplified.lng
  ${CORVANTA_DIST_DIR}/Traditional.lng
  ${CORVANTA_DIST_DIR}/English.lng
  ${CORVANTA_DIST_DIR}/Distribution.dst
  ${PROJECT_SOURCE_DIR}/dist/Chart.ind
  ${PROJECT_SOURCE_DIR}/dist/chartind.dat
  DESTINATION ${CORVANTA_SHARE_DIR} COMPONENT terminal)
# Pictures and the agreement, each when the tree ships it.
foreach(file login.png confirm.rtf cvt.ico)
  if(EXISTS ${PROJECT_SOURCE_DIR}/dist/${file})
    install(FILES ${PROJECT_SOURCE_DIR}/dist/${file} DESTINATION ${CORVANTA_SHARE_DIR}
            COMPONENT terminal)
  endif()
endforeach()
# Desktop integration.
install(FILES ${PROJECT_SOURCE_DIR}/dist/desktop/com.corvanta.Corvanta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT terminal)
configure_file(${PROJECT_SOURCE_DIR}/dist/desktop/com.corvanta.Corvanta.metainfo.xml
               ${packaging_out}/com.corvanta.Corvanta.metainfo.xml @ONLY)
install(FILES ${packaging_out}/com.corvanta.Corvanta.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT terminal)
install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/corvanta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT terminal)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/corvanta-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME corvanta.png COMPONENT terminal)
endforeach()

# ---- corvanta-fundpage: the fund page's browser ------------------------------
if(TARGET corvanta-fundpage)
  # A plugin, not a library others link: no executable bit.
  install(TARGETS corvanta-fundpage LIBRARY DESTINATION ${CORVANTA_PLUGIN_INSTALL_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT fundpage)
  corvanta_package_docs(fundpage corvanta-fundpage)
endif()

# ---- corvanta-dealer: the practice dealer --------------------------------------
corvanta_package_program(dealer corvanta-dealer)
corvanta_package_docs(dealer corvanta-dealer)
# The practice desk's service, installed but not enabled.
install(FILES ${PROJECT_SOURCE_DIR}/dist/systemd/corvanta-dealer.service
        DESTINATION lib/systemd/system COMPONENT dealer)

# ---- corvanta-tool -------------------------------------------------------------
corvanta_package_program(tool corvanta-tool)
corvanta_package_docs(tool corvanta-tool)

# ---- The Debian packages: <name>_<version>-<revision>_amd64.deb ----------------
# Each package's library dependencies are computed by dpkg-shlibdeps from its
# own programs; what they load at run time (the platform plugin, fonts, Qt's
# own translations) is named.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL terminal dealer tool)
if(TARGET corvanta-fundpage)
  list(APPEND CPACK_COMPONENTS_ALL fundpage)
endif()
set(CPACK_PACKAGE_NAME corvanta)
set(CPACK_PACKAGE_VERSION ${CORVANTA_VERSION_TEXT})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVANTA_PACKAGE_REVISION})
set(CPACK_PACKAGE_VENDOR "Corvanta")
set(CPACK_PACKAGE_CONTACT "Corvanta <support@corvanta.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(package_version ${CORVANTA_VERSION_TEXT}-${CORVANTA_PACKAGE_REVISION})

# The description: the summary line, then the extended text in lines of at
# most 80 characters.
function(corvanta_package_description component summary)
  string(TOUPPER ${component} upper)
  string(JOIN "\n" text "${summary}" ${ARGN})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${text}" PARENT_SCOPE)
endfunction()

set(CPACK_DEBIAN_TERMINAL_PACKAGE_NAME corvanta)
set(CPACK_DEBIAN_TERMINAL_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_TERMINAL_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_TERMINAL_PACKAGE_RECOMMENDS "corvanta-fundpage, xdg-utils")
corvanta_package_description(terminal
  "trading terminal for spot precious metals and currencies"
  "Corvanta is the desktop terminal for the customers of a dealer in spot"
  "precious metals and currencies: live prices, market and pending orders with"
  "stop-loss and take-profit, the account's figures tick by tick, candlestick"
  "charts with indicators written in a small formula language, the dealer's"
  "news and broadcasts, and account statements.")

set(CPACK_DEBIAN_FUNDPAGE_PACKAGE_NAME corvanta-fundpage)
set(CPACK_DEBIAN_FUNDPAGE_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FUNDPAGE_PACKAGE_DEPENDS "corvanta (= ${package_version})")
corvanta_package_description(fundpage
  "embedded browser for the Corvanta terminal's fund page"
  "Shows the dealer's fund page (deposits and withdrawals) in a window of the"
  "Corvanta terminal, using Qt WebEngine. Without this package the terminal"
  "opens the fund page in the desktop's web browser.")

set(CPACK_DEBIAN_DEALER_PACKAGE_NAME corvanta-dealer)
set(CPACK_DEBIAN_DEALER_PACKAGE_SECTION net)
corvanta_package_description(dealer
  "practice dealer server for the Corvanta terminal"
  "A dealer server for a training desk: the trading, price and history"
  "endpoints the Corvanta terminal connects to, with news feeds and the fund"
  "page over HTTP. It keeps accounts, executes orders, marks positions to"
  "market and keeps everything in an SQLite database. A systemd unit is"
  "included but not enabled.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME corvanta-tool)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
corvanta_package_description(tool
  "tool for the Corvanta terminal's files and formats"
  "Builds and lists the terminal's language files and distribution profiles,"
  "encodes and decodes its records, compiles and runs chart formulas, reads"
  "raw-data files, and runs a headless session against a dealer.")
include(CPack)

add_test(NAME install_tree
  COMMAND ${PROJECT_SOURCE_DIR}/dist/check_install.sh ${CMAKE_BINARY_DIR} ${CORVANTA_VERSION_TEXT})
# The packages made, checked by lintian, installed with dpkg and run.
add_test(NAME packages
  COMMAND ${PROJECT_SOURCE_DIR}/dist/check_packages.sh ${CMAKE_BINARY_DIR} ${CORVANTA_VERSION_TEXT})
