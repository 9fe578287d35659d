# Run by CPack on the package's staged files: Debian keeps games in /usr/games, so the package's
# game moves there from bin/. It still finds its content at ../share/quillbarrow.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${staged}/games)
file(RENAME ${staged}/bin/quillbarrow ${staged}/games/quillbarrow)
file(GLOB left_in_bin ${staged}/bin/*)
if(NOT left_in_bin)
  file(REMOVE_RECURSE ${staged}/bin)
endif()
