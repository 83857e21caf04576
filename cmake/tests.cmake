# One test program per directory of tests/, linked against the library of the
# layer it mirrors. Built from the packaged GoogleTest sources so that the
# i386 build needs no 32-bit GoogleTest package.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
include(${CMAKE_SOURCE_DIR}/cmake/testsupport.cmake)

function(pellumbra_test_dir dir lib)
  file(GLOB found ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT found)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${lib} pellumbra_testsupport GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PELLUMBRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PELLUMBRA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PELLUMBRA_DATA_DIR="${PELLUMBRA_DATA_DIR}")
  if(TARGET pellumbra_data)
    add_dependencies(${name} pellumbra_data)
  endif()
  if(TARGET pellumbra-server)
    add_dependencies(${name} pellumbra-server pellumbra-testserver)
  endif()
  if(TARGET pellumbra)
    add_dependencies(${name} pellumbra)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PELLUMBRA_SERVER_BIN=$<TARGET_FILE:pellumbra-server>")
endfunction()

pellumbra_test_dir(base pellumbra_shared)
pellumbra_test_dir(engine pellumbra_shared)
pellumbra_test_dir(game pellumbra_shared)
pellumbra_test_dir(engine/server pellumbra_server_lib)
pellumbra_test_dir(game/server pellumbra_server_lib)
if(PELLUMBRA_CLIENT)
  pellumbra_test_dir(engine/client pellumbra_client_lib)
  pellumbra_test_dir(game/client pellumbra_client_lib)
  pellumbra_test_dir(game/editor pellumbra_client_lib)
endif()
