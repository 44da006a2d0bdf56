# The browser build: the same engine and game compiled to WebAssembly with emscripten, with the web
# platform (src/platform/web) in place of SDL, EGL and epoxy, and Bullet and Recast/Detour built from
# Debian's source packages by scripts/web-deps. Output: a .js, a .wasm and the data package, which
# web/ (the page, manifest, service worker) turns into build/web/.
set(TB_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Bullet and Recast built for WebAssembly")
if(NOT EXISTS "${TB_WEB_DEPS}/.built")
  message(FATAL_ERROR "No WebAssembly Bullet and Recast in ${TB_WEB_DEPS}: run scripts/web-deps (make web does)")
endif()

# Header-only libraries come from Debian's /usr/include, which must not join the include path as a
# whole (its C library headers are not emscripten's): a private folder links just them.
set(TB_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
if(NOT EXISTS /usr/include/tiny_gltf.h)
  message(FATAL_ERROR "No /usr/include/tiny_gltf.h: the model loader needs libtinygltf-dev (scripts/deps installs it)")
endif()
file(MAKE_DIRECTORY "${TB_WEB_INCLUDE}")
file(GLOB TB_STB_HEADERS /usr/include/stb/*.h)
foreach(path /usr/include/glm /usr/include/nlohmann /usr/include/tiny_gltf.h ${TB_STB_HEADERS})
  get_filename_component(entry "${path}" NAME)
  if(EXISTS "${path}" AND NOT EXISTS "${TB_WEB_INCLUDE}/${entry}")
    file(CREATE_LINK "${path}" "${TB_WEB_INCLUDE}/${entry}" SYMBOLIC)
  endif()
endforeach()

set(TB_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
# libc++ 14 keeps the coroutine types under std::experimental (see platform/core/Coroutine.h).
# WebAssembly's own exceptions: a smaller module and a faster frame than emscripten's JavaScript ones.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-deprecated-experimental-coroutine -fwasm-exceptions)
add_link_options(-fwasm-exceptions)

add_library(web_physics INTERFACE)
target_include_directories(web_physics SYSTEM INTERFACE "${TB_WEB_DEPS}/include/bullet"
  "${TB_WEB_DEPS}/include/recastnavigation")
foreach(lib BulletDynamics BulletCollision LinearMath DetourCrowd DetourTileCache Detour Recast)
  target_link_libraries(web_physics INTERFACE "${TB_WEB_DEPS}/lib/lib${lib}.a")
endforeach()

# The engine: the desktop window, its offscreen context and SDL's audio stay out; the web platform
# comes in.
file(GLOB_RECURSE TB_ENGINE_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER TB_ENGINE_SOURCES EXCLUDE REGEX
  "/src/platform/(render/Window|render/Offscreen|audio/SdlAudioBackend|audio/SoundDevices)\\.cpp$")
add_library(tb_engine STATIC ${TB_ENGINE_SOURCES})
target_include_directories(tb_engine PUBLIC src)
target_include_directories(tb_engine SYSTEM PUBLIC "${TB_WEB_INCLUDE}")
target_compile_definitions(tb_engine PUBLIC GLM_ENABLE_EXPERIMENTAL GLM_FORCE_XYZW_ONLY
  PRIVATE TB_SOURCE_DATA_DIR="/data")
target_link_libraries(tb_engine PRIVATE web_physics)

file(GLOB_RECURSE TB_GAME_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(FILTER TB_GAME_SOURCES EXCLUDE REGEX "/src/platform/")
add_library(tb_game STATIC ${TB_GAME_SOURCES})
target_link_libraries(tb_game PUBLIC tb_engine)

file(GLOB TB_WEB_APP_SOURCES CONFIGURE_DEPENDS apps/web/*.cpp)
add_executable(tetherblade ${TB_WEB_APP_SOURCES})
# The engine and the game register their components from static initialisers, so all of both is linked.
target_link_libraries(tetherblade PRIVATE -Wl,--whole-archive tb_game tb_engine -Wl,--no-whole-archive web_physics)
set(TB_WEB_EXPORTS _main _tb_web_step _tb_web_frame _tb_web_dump _tb_web_point _tb_web_run_scenario
  _tb_web_load_scene _tb_web_stats)
list(JOIN TB_WEB_EXPORTS "," TB_WEB_EXPORTS_LIST)
# What the page and the benchmark module share: WebGL 2, a heap that grows, the saved folder's
# IndexedDB, OpenAL, and the data package with the interface font (at the path the desktop reads).
set(TB_WEB_RUNTIME_OPTIONS
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=32MB -sMAXIMUM_MEMORY=512MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
  -lidbfs.js -lopenal
  "--preload-file=${CMAKE_SOURCE_DIR}/data@/data"
  "--exclude-file=*.blend"
  "--preload-file=${TB_WEB_FONT}@${TB_WEB_FONT}")
target_link_options(tetherblade PRIVATE ${TB_WEB_RUNTIME_OPTIONS}
  -sEXPORTED_FUNCTIONS=${TB_WEB_EXPORTS_LIST}
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS,UTF8ToString)
# The data package is rebuilt whenever a designer file changes.
file(GLOB_RECURSE TB_DATA_FILES CONFIGURE_DEPENDS data/*)
set_property(TARGET tetherblade APPEND PROPERTY LINK_DEPENDS ${TB_DATA_FILES})
