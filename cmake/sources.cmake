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

# A program's engine calls its game through hooks (mods_, modc_, editor_)
# and the game calls the engine back, so the libraries of one program form
# a cycle. The cycle is closed here, where the program links: the linker
# rescans the group until nothing is left unresolved. The libraries of a
# group name none of each other, only what lies below them.
function(pellumbra_program_link name)
  add_library(${name} INTERFACE)
  set(group)
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND group ${lib})
    else()
      target_link_libraries(${name} INTERFACE ${lib})
    endif()
  endforeach()
  list(LENGTH group count)
  if(count GREATER 1)
    list(JOIN group "," joined)
    target_link_libraries(${name} INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
  elseif(count EQUAL 1)
    target_link_libraries(${name} INTERFACE ${group})
  endif()
endfunction()

set(PELLUMBRA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${PELLUMBRA_GENERATED_DIR})
set(PELLUMBRA_DATA_DIR ${CMAKE_BINARY_DIR}/data)

# Subsystems 1 and 2, linked into both programs: the engine (with the
# platform layer) and the game model on top of it. The engine knows nothing
# of the game; tests/engine checks the include directions.
pellumbra_glob(ENGINE_SOURCES src/base src/engine)
add_library(pellumbra_engine STATIC ${ENGINE_SOURCES})
target_include_directories(pellumbra_engine PUBLIC ${CMAKE_SOURCE_DIR}/src ${PELLUMBRA_GENERATED_DIR})
target_link_libraries(pellumbra_engine PUBLIC ZLIB::ZLIB Threads::Threads)
pellumbra_glob(GAME_SOURCES src/game)
add_library(pellumbra_game STATIC ${GAME_SOURCES})
target_link_libraries(pellumbra_game PUBLIC pellumbra_engine)
add_library(pellumbra_shared INTERFACE)
target_link_libraries(pellumbra_shared INTERFACE pellumbra_game pellumbra_engine)

# Subsystem 3: the server engine and the server game, joined by the mods_
# hooks.
pellumbra_glob(SERVER_ENGINE_SOURCES src/engine/server)
pellumbra_library(pellumbra_server_engine ${SERVER_ENGINE_SOURCES})
target_link_libraries(pellumbra_server_engine ${pellumbra_scope} pellumbra_engine)
pellumbra_glob(SERVER_GAME_SOURCES src/game/server src/game/server/entities)
pellumbra_library(pellumbra_server_game ${SERVER_GAME_SOURCES})
target_link_libraries(pellumbra_server_game ${pellumbra_scope} pellumbra_shared)
pellumbra_program_link(pellumbra_server_lib pellumbra_server_engine pellumbra_server_game)
target_link_libraries(pellumbra_server_lib INTERFACE pellumbra_shared)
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
  # Subsystem 4, the client engine, with the devices.
  pellumbra_glob(CLIENT_ENGINE_SOURCES src/engine/client)
  pellumbra_library(pellumbra_client_engine ${CLIENT_ENGINE_SOURCES})
  target_include_directories(pellumbra_client_engine ${pellumbra_scope} ${SDL_INCLUDE_DIR})
  target_link_libraries(pellumbra_client_engine ${pellumbra_scope} pellumbra_engine ${SDL_LIBRARY}
    OpenGL::GL OpenGL::GLU PNG::PNG PkgConfig::WAVPACK)
  # Subsystem 5, the client game: its core, the UI, the renderers and the
  # components, answering the modc_ hooks.
  pellumbra_glob(CLIENT_GAME_SOURCES src/game/client src/game/client/components)
  pellumbra_library(pellumbra_client_game ${CLIENT_GAME_SOURCES})
  target_link_libraries(pellumbra_client_game ${pellumbra_scope} pellumbra_shared)
  # Subsystem 6, the editor, answering the editor_ hooks; it draws with the
  # client game's UI and renderers.
  pellumbra_glob(EDITOR_SOURCES src/game/editor)
  pellumbra_library(pellumbra_editor ${EDITOR_SOURCES})
  target_link_libraries(pellumbra_editor ${pellumbra_scope} pellumbra_shared)
  pellumbra_program_link(pellumbra_client_lib pellumbra_client_engine pellumbra_client_game pellumbra_editor)
  target_link_libraries(pellumbra_client_lib INTERFACE pellumbra_shared)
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
