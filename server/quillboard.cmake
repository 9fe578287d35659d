# quillboard, the leaderboard server: its own executable, built without the game's library (no
# SFML, no SQLite). It shares one small source with the game: the name and achievement rules.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QB_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(QB_PQXX REQUIRED IMPORTED_TARGET libpqxx)
pkg_check_modules(QB_SODIUM REQUIRED IMPORTED_TARGET libsodium)

# The migrations go into the binary, so a server needs no files beside it. Editing one re-runs
# CMake, which writes them anew.
file(GLOB QB_MIGRATIONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/migrations/*.sql)
list(SORT QB_MIGRATIONS)
set(QB_MIGRATIONS_INC ${CMAKE_BINARY_DIR}/server/Migrations.inc)
set(qb_migration_text "// Written by CMake from server/migrations/*.sql.\n")
foreach(sql ${QB_MIGRATIONS})
  get_filename_component(name ${sql} NAME)
  file(READ ${sql} body)
  string(APPEND qb_migration_text "{\"${name}\", R\"qbsql(${body})qbsql\"},\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sql})
endforeach()
file(CONFIGURE OUTPUT ${QB_MIGRATIONS_INC} CONTENT "${qb_migration_text}" @ONLY)

file(GLOB QB_SERVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/*.cpp)
list(REMOVE_ITEM QB_SERVER_SOURCES ${CMAKE_SOURCE_DIR}/server/main.cpp)
add_library(quillboardcore STATIC ${QB_SERVER_SOURCES} ${CMAKE_SOURCE_DIR}/platform/OnlineRules.cpp)
target_include_directories(quillboardcore PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/server)
target_compile_options(quillboardcore PRIVATE ${QB_WARNINGS})
target_link_libraries(quillboardcore PUBLIC PkgConfig::QB_HTTPLIB PkgConfig::QB_PQXX PkgConfig::QB_SODIUM
  nlohmann_json::nlohmann_json Threads::Threads)

add_executable(quillboard ${CMAKE_SOURCE_DIR}/server/main.cpp)
target_link_libraries(quillboard PRIVATE quillboardcore)
target_compile_options(quillboard PRIVATE ${QB_WARNINGS})
set_target_properties(quillboard PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/server)

# The server's tests: the upload rules alone, and the HTTP API against a throwaway cluster that
# scripts/leaderboard-dev starts (initdb takes a few seconds, hence the slow label).
file(GLOB QB_SERVER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/server/*.cpp)
add_executable(quillboardtests ${QB_SERVER_TEST_SOURCES})
target_link_libraries(quillboardtests PRIVATE quillboardcore GTest::gtest GTest::gtest_main)
target_include_directories(quillboardtests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(quillboardtests PRIVATE ${QB_WARNINGS})
target_compile_definitions(quillboardtests PRIVATE QB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QB_QUILLBOARD="$<TARGET_FILE:quillboard>")
add_dependencies(quillboardtests quillboard)
add_test(NAME quillboard_rules COMMAND quillboardtests --gtest_brief=1 --gtest_filter=UploadChecks*:RateLimits*)
add_test(NAME quillboard_api COMMAND quillboardtests --gtest_brief=1
  --gtest_filter=-UploadChecks*:RateLimits*)
set_tests_properties(quillboard_api PROPERTIES LABELS slow TIMEOUT 600 FAIL_REGULAR_EXPRESSION "\\] 0 tests from")

# The load generator and benchmark (not part of the test run): cmake --build build --target quillboard_load
add_executable(quillboard_load EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/quillboard/load.cpp)
target_link_libraries(quillboard_load PRIVATE quillboardcore)
target_compile_options(quillboard_load PRIVATE ${QB_WARNINGS})
add_dependencies(quillboard_load quillboard)
