# The files that make the game a desktop application: the desktop entry, the application icons,
# the AppStream metainfo and the manual page. The build writes them into QB_DIST_DIR with the
# layout they take under share/ (icons/hicolor/SxS/apps/...); content/desktop holds their sources.
set(QB_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(QB_APP_ID io.github.quillbarrow.Quillbarrow)
set(QB_DESKTOP_SOURCE ${CMAKE_SOURCE_DIR}/content/desktop)

set(QB_DESKTOP_FILE ${QB_DIST_DIR}/${QB_APP_ID}.desktop)
set(QB_METAINFO_FILE ${QB_DIST_DIR}/${QB_APP_ID}.metainfo.xml)
set(QB_MAN_PAGE ${QB_DIST_DIR}/quillbarrow.6)
configure_file(${QB_DESKTOP_SOURCE}/${QB_APP_ID}.desktop ${QB_DESKTOP_FILE} COPYONLY)
configure_file(${QB_DESKTOP_SOURCE}/${QB_APP_ID}.metainfo.xml.in ${QB_METAINFO_FILE} @ONLY)
configure_file(${QB_DESKTOP_SOURCE}/quillbarrow.6.in ${QB_MAN_PAGE} @ONLY)

# The icons: artgen scales the window icon and the small icon drawn for 16 px by whole numbers.
set(QB_ICON_SIZES 16 32 48 64 128 256)
set(QB_ICON_SOURCES ${CMAKE_SOURCE_DIR}/content/art/fallback.art ${QB_DESKTOP_SOURCE}/icon.art)
set(QB_ICON_FILES "")
foreach(size ${QB_ICON_SIZES})
  list(APPEND QB_ICON_FILES ${QB_DIST_DIR}/icons/hicolor/${size}x${size}/apps/${QB_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${QB_ICON_FILES}
  COMMAND artgen --palette ${CMAKE_SOURCE_DIR}/content/art/palette.txt --icons ${QB_DIST_DIR}/icons/hicolor
          --icon-name ${QB_APP_ID} ${QB_ICON_SOURCES}
  DEPENDS artgen ${QB_ICON_SOURCES} ${CMAKE_SOURCE_DIR}/content/art/palette.txt
  COMMENT "Drawing the application icons" VERBATIM)
add_custom_target(qb_desktop ALL DEPENDS ${QB_ICON_FILES})

# The validators the software centres and menus apply; any error fails the test. groff prints
# warnings without failing, so the output decides.
add_test(NAME desktop_entry_valid COMMAND desktop-file-validate ${QB_DESKTOP_FILE})
add_test(NAME metainfo_valid COMMAND appstreamcli validate --no-net ${QB_METAINFO_FILE})
add_test(NAME man_page_valid COMMAND groff -man -ww -z ${QB_MAN_PAGE})
set_tests_properties(man_page_valid PROPERTIES FAIL_REGULAR_EXPRESSION "warning|error")
