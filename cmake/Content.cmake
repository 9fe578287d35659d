# Content that is copied as it is into the runnable folder, and the picture manifest.
# Generated pictures and sounds come from the tool folders; this file places the rest.
set(QB_WAVES_SOURCE ${CMAKE_SOURCE_DIR}/content/waves)
if(EXISTS ${QB_WAVES_SOURCE})
  add_custom_command(OUTPUT ${QB_GAME_DIR}/waves
    COMMAND ${CMAKE_COMMAND} -E copy ${QB_WAVES_SOURCE} ${QB_GAME_DIR}/waves
    DEPENDS ${QB_WAVES_SOURCE} COMMENT "Copying the wave file")
  add_custom_target(qb_waves DEPENDS ${QB_GAME_DIR}/waves)
  add_dependencies(qb_content qb_waves)
endif()

# The picture manifest im/manifest.txt: every file the picture generators wrote, one path below
# the game folder per line, sorted. The game loads the pictures listed there and no others, so
# files left in im/ by older builds are ignored. Each generator command writes the list of files
# it wrote as its output; qb_write_picture_manifest joins the lists once every tool is added.
set(QB_PICTURE_MANIFEST ${QB_GAME_DIR}/im/manifest.txt)
set(QB_PICTURE_LISTS_DIR ${CMAKE_BINARY_DIR}/picture-lists)
# The generator commands track their lists, not each picture: they also depend on this stamp, so
# deleting the picture folder deletes the stamp and every generator draws again.
set(QB_PICTURE_STAMP ${QB_GAME_DIR}/im/.stamp)
add_custom_command(OUTPUT ${QB_PICTURE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QB_GAME_DIR}/im
  COMMAND ${CMAKE_COMMAND} -E touch ${QB_PICTURE_STAMP} VERBATIM)
add_custom_target(qb_picture_stamp DEPENDS ${QB_PICTURE_STAMP})

# qb_picture_generator(TARGET LIST...): TARGET's commands draw pictures and write the LIST files.
function(qb_picture_generator target)
  add_dependencies(${target} qb_picture_stamp)
  add_dependencies(qb_content ${target})
  set_property(GLOBAL APPEND PROPERTY QB_PICTURE_LISTS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QB_PICTURE_TARGETS ${target})
endfunction()

function(qb_write_picture_manifest)
  get_property(lists GLOBAL PROPERTY QB_PICTURE_LISTS)
  get_property(targets GLOBAL PROPERTY QB_PICTURE_TARGETS)
  set(join ${CMAKE_SOURCE_DIR}/cmake/JoinPictureLists.cmake)
  add_custom_command(OUTPUT ${QB_PICTURE_MANIFEST}
    COMMAND ${CMAKE_COMMAND} -D OUT=${QB_PICTURE_MANIFEST} -P ${join} -- ${lists}
    DEPENDS ${lists} ${join}
    COMMENT "Listing the pictures in im/manifest.txt" VERBATIM)
  add_custom_target(qb_picture_manifest DEPENDS ${QB_PICTURE_MANIFEST})
  add_dependencies(qb_picture_manifest ${targets})
  add_dependencies(qb_content qb_picture_manifest)
endfunction()

# The atlas pages: every set's sheets packed onto a few large pictures with an index of frames
# (im/atlas/SET.index and SET-N.png), made from the pictures the manifest lists once all are drawn.
# The game draws from the pages; the sheets stay beside them, the source the pages are made from.
function(qb_pack_atlases)
  set(stamp ${QB_GAME_DIR}/im/atlas/.packed)
  add_custom_command(OUTPUT ${stamp}
    COMMAND artgen --atlas ${QB_GAME_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS artgen ${QB_PICTURE_MANIFEST}
    COMMENT "Packing the pictures into atlas pages" VERBATIM)
  add_custom_target(qb_atlas DEPENDS ${stamp})
  add_dependencies(qb_atlas qb_picture_manifest)
  add_dependencies(qb_content qb_atlas)
endfunction()
