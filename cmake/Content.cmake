# Content that is copied as it is into the runnable folder.
# Generated pictures and sounds come from the tool folders; this file places the rest.
set(QB_WAVES_SOURCE ${CMAKE_SOURCE_DIR}/content/waves)
if(EXISTS ${QB_WAVES_SOURCE})
  add_custom_command(OUTPUT ${QB_GAME_DIR}/waves
    COMMAND ${CMAKE_COMMAND} -E copy ${QB_WAVES_SOURCE} ${QB_GAME_DIR}/waves
    DEPENDS ${QB_WAVES_SOURCE} COMMENT "Copying the wave file")
  add_custom_target(qb_waves DEPENDS ${QB_GAME_DIR}/waves)
  add_dependencies(qb_content qb_waves)
endif()
