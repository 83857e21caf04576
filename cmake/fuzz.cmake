# libFuzzer targets: one per file in fuzz/, each a parser of outside bytes.
file(GLOB fuzz_sources ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
foreach(src ${fuzz_sources})
  get_filename_component(name ${src} NAME_WE)
  add_executable(fuzz_${name} ${src})
  target_link_libraries(fuzz_${name} PRIVATE pellumbra_server_lib)
  if(TARGET pellumbra_client_lib)
    target_link_libraries(fuzz_${name} PRIVATE pellumbra_client_lib)
  endif()
  # the tests' snapshot feed for the game client's target
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  # targets that play on the project maps
  target_compile_definitions(fuzz_${name} PRIVATE PELLUMBRA_DATA_DIR="${PELLUMBRA_DATA_DIR}")
  if(TARGET pellumbra_data)
    add_dependencies(fuzz_${name} pellumbra_data)
  endif()
endforeach()
