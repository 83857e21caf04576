# The scripted test client, the server-process harness and the engine test
# server (the server engine with the tests' own game behind its hooks), for
# the tests and the benchmarks.
if(NOT TARGET pellumbra_testsupport)
  file(GLOB testsupport_sources ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  add_library(pellumbra_testsupport STATIC ${testsupport_sources})
  target_include_directories(pellumbra_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(pellumbra_testsupport PUBLIC pellumbra_shared)
  target_compile_definitions(pellumbra_testsupport PRIVATE PELLUMBRA_BINARY_DIR="${CMAKE_BINARY_DIR}")

  add_executable(pellumbra-testserver ${CMAKE_SOURCE_DIR}/src/engine/server/main.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/testserver/testgame.cpp)
  # the server engine with another game behind its hooks
  target_link_libraries(pellumbra-testserver PRIVATE pellumbra_server_engine pellumbra_shared)
  target_include_directories(pellumbra-testserver PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
