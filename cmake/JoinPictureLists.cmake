# Joins the lists of files the picture generators wrote into the picture manifest.
#   cmake -D OUT=MANIFEST -P JoinPictureLists.cmake -- LIST...
# A file written by two generators stops the build: one would silently overwrite the other.
set(lists "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_dashes)
    list(APPEND lists "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()

set(files "")
foreach(list_file IN LISTS lists)
  file(STRINGS "${list_file}" written)
  foreach(file IN LISTS written)
    if(DEFINED "written_by_${file}")
      message(FATAL_ERROR "${file} is written by both ${written_by_${file}} and ${list_file}: rename it in one of their sources")
    endif()
    set("written_by_${file}" "${list_file}")
    list(APPEND files "${file}")
  endforeach()
endforeach()

list(SORT files)
list(JOIN files "\n" text)
file(WRITE "${OUT}" "# Every file the picture generators wrote. The game loads the pictures listed here and no others.\n${text}\n")
