# Sources are found by directory so that adding a module needs no edit here.
# Globs are read when cmake runs (the build command always runs it), which
# keeps `ninja -n` quiet after a full build.
# A file named main.cpp holds a program's entry point and stays out of its library.

function(pellumbra_glob out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A layer whose directories hold no module yet is an interface library.
function(pellumbra_library name)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    set(pellumbra_scope PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    set(pellumbra_scope INTERFACE PARENT_SCOPE)
  endif()
endfunction()

set(PELLUMBRA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${PELLUMBRA_GENERATED_DIR})
set(PELLUMBRA_DATA_DIR ${CMAKE_BINARY_DIR}/data)

# Subsystems 1 and 2: one library linked into both programs.
pellumbra_glob(SHARED_SOURCES src/base src/engine src/game)
add_library(pellumbra_shared STATIC ${SHARED_SOURCES})
target_include_directories(pellumbra_shared PUBLIC ${CMAKE_SOURCE_DIR}/src ${PELLUMBRA_GENERATED_DIR})
target_link_libraries(pellumbra_shared PUBLIC ZLIB::ZLIB Threads::Threads)

# Subsystem 3.
pellumbra_glob(SERVER_SOURCES src/engine/server src/game/server src/game/server/entities)
pellumbra_library(pellumbra_server_lib ${SERVER_SOURCES})
target_link_libraries(pellumbra_server_lib ${pellumbra_scope} pellumbra_shared)
add_executable(pellumbra-server ${CMAKE_SOURCE_DIR}/src/engine/server/main.cpp)
target_link_libraries(pellumbra-server PRIVATE pellumbra_server_lib)

# Build-time generators (data files, maps) live in tools/.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()

# Subsystems 4, 5 and 6.
if(PELLUMBRA_CLIENT)
  find_package(SDL REQUIRED)
  find_package(OpenGL REQUIRED)
  find_package(PNG REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(WAVPACK REQUIRED IMPORTED_TARGET wavpack)
  pellumbra_glob(CLIENT_SOURCES src/engine/client src/game/client src/game/client/components src/game/editor)
  pellumbra_library(pellumbra_client_lib ${CLIENT_SOURCES})
  target_include_directories(pellumbra_client_lib ${pellumbra_scope} ${SDL_INCLUDE_DIR})
  target_link_libraries(pellumbra_client_lib ${pellumbra_scope} pellumbra_shared ${SDL_LIBRARY}
    OpenGL::GL OpenGL::GLU PNG::PNG PkgConfig::WAVPACK)
  add_executable(pellumbra ${CMAKE_SOURCE_DIR}/src/engine/client/main.cpp)
  target_link_libraries(pellumbra PRIVATE pellumbra_client_lib)
endif()

if(PELLUMBRA_TESTS)
  enable_testing()
  include(cmake/tests.cmake)
endif()
if(PELLUMBRA_BENCHMARKS)
  include(cmake/benchmarks.cmake)
endif()
if(PELLUMBRA_FUZZ)
  include(cmake/fuzz.cmake)
endif()
