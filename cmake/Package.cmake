# The Debian package: `cpack -G DEB` in the build folder writes quillbarrow_VERSION_ARCH.deb with
# what cmake --install puts under /usr, plus the copyright file and changelog that Debian asks of
# every package. Its dependencies come from the libraries the game links (dpkg-shlibdeps).
set(QB_MAINTAINER "The Quillbarrow developers <developers@quillbarrow.invalid>"
  CACHE STRING "Maintainer named by the package, its changelog and its copyright file")
set(QB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quillbarrow)

# The changelog's date in the mail format Debian expects, from the release date above.
execute_process(COMMAND date -u -R -d "${QB_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE QB_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${QB_DESKTOP_SOURCE}/changelog.in ${QB_DIST_DIR}/changelog @ONLY)
configure_file(${QB_DESKTOP_SOURCE}/copyright.in ${QB_DIST_DIR}/copyright.in @ONLY)

set(QB_COPYRIGHT_FILE ${QB_DIST_DIR}/copyright)
set(QB_CHANGELOG_GZ ${QB_DIST_DIR}/changelog.gz)
set(QB_MAN_PAGE_GZ ${QB_DIST_DIR}/quillbarrow.6.gz)
set(QB_FONT_NOTICES /usr/share/doc/fonts-dotgothic16/copyright /usr/share/doc/fonts-unifont/copyright)
# Compressed without name or time stamp, so the same sources give the same package.
set(QB_GZIP sh -c "gzip -9n -c \"$0\" > \"$1\"")
add_custom_command(OUTPUT ${QB_COPYRIGHT_FILE}
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/debian-copyright.sh ${QB_DIST_DIR}/copyright.in
          ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/content/LICENSE ${QB_FONT_NOTICES} ${QB_COPYRIGHT_FILE}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian-copyright.sh ${QB_DIST_DIR}/copyright.in
          ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/content/LICENSE ${QB_FONT_NOTICES}
  COMMENT "Writing the package's copyright file" VERBATIM)
add_custom_command(OUTPUT ${QB_CHANGELOG_GZ} ${QB_MAN_PAGE_GZ}
  COMMAND ${QB_GZIP} ${QB_DIST_DIR}/changelog ${QB_CHANGELOG_GZ}
  COMMAND ${QB_GZIP} ${QB_MAN_PAGE} ${QB_MAN_PAGE_GZ}
  DEPENDS ${QB_DIST_DIR}/changelog ${QB_MAN_PAGE} VERBATIM)
add_custom_target(qb_package_docs ALL DEPENDS ${QB_COPYRIGHT_FILE} ${QB_CHANGELOG_GZ} ${QB_MAN_PAGE_GZ})
install(FILES ${QB_COPYRIGHT_FILE} ${QB_CHANGELOG_GZ} DESTINATION ${QB_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbarrow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageLayout.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game on a tiny round planet")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "You are a small quilled hero on a tiny round planet. Seeds fall from the
sky and grow into plants: stomp them, and chain stomps into combos that
shield you and charge a drill that takes you through the planet.
Survive twenty waves of creatures, then beat the boss; beating it opens a
looping hard mode. Plays with the keyboard or any game controller.")
include(CPack)
