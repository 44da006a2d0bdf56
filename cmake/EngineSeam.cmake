# The seam between the game and the engine layer, kept by the build.
#
# Game code sees src/ (through the engine layer), glm and nlohmann-json. The libraries' own folders
# (/usr/include/bullet, /usr/include/recastnavigation, /usr/include/SDL2) are not on its path, so
# <btBulletDynamicsCommon.h>, <DetourCrowd.h> and <SDL.h> are not found. The same headers, and GL's,
# are still reachable through /usr/include with their folder as a prefix (<bullet/...>,
# <SDL2/SDL.h>, <GL/gl.h>, <epoxy/gl.h>); /usr/include cannot leave the path, so the game's path
# starts with a folder of stand-ins for every such header, each stopping the compile with a
# message that names the seam.

set(TB_SEAM_DIR ${CMAKE_BINARY_DIR}/seam)
set(TB_SEAM_MESSAGE "is the engine layer's to include: game code uses platform/ headers")
set(TB_ENGINE_ONLY_FOLDERS bullet recastnavigation SDL2 GL GLES GLES2 GLES3 EGL KHR epoxy)

foreach(root ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  foreach(folder ${TB_ENGINE_ONLY_FOLDERS})
    if(NOT IS_DIRECTORY ${root}/${folder})
      continue()
    endif()
    file(GLOB_RECURSE headers RELATIVE ${root} ${root}/${folder}/*)
    foreach(header ${headers})
      file(CONFIGURE OUTPUT ${TB_SEAM_DIR}/${header}
        CONTENT "#error \"<${header}> ${TB_SEAM_MESSAGE}\"\n" @ONLY)
    endforeach()
  endforeach()
endforeach()

# Compiles `target` as game code: on the engine layer alone, behind the stand-ins.
function(tb_game_code target)
  target_include_directories(${target} BEFORE PRIVATE ${TB_SEAM_DIR})
  target_link_libraries(${target} PUBLIC tb_engine)
endfunction()

# Tests that a game file including an engine library fails to compile, and that one including
# only engine headers compiles, by building probe objects as game code.
function(tb_seam_tests)
  set(probes
    "Bullet|<btBulletDynamicsCommon.h>|btBulletDynamicsCommon.h: No such file"
    "BulletByFolder|<bullet/btBulletDynamicsCommon.h>|${TB_SEAM_MESSAGE}"
    "Detour|<DetourCrowd.h>|DetourCrowd.h: No such file"
    "DetourByFolder|<recastnavigation/DetourCrowd.h>|${TB_SEAM_MESSAGE}"
    "Sdl|<SDL.h>|SDL.h: No such file"
    "SdlByFolder|<SDL2/SDL.h>|${TB_SEAM_MESSAGE}"
    "Gl|<GL/gl.h>|${TB_SEAM_MESSAGE}"
    "Epoxy|<epoxy/gl.h>|${TB_SEAM_MESSAGE}"
    "Egl|<EGL/egl.h>|${TB_SEAM_MESSAGE}"
    "EngineHeader|\"platform/physics/Rigidbody.h\"|")
  foreach(probe ${probes})
    string(REPLACE "|" ";" fields "${probe}")
    list(GET fields 0 name)
    list(GET fields 1 header)
    list(GET fields 2 expected)
    set(source ${CMAKE_BINARY_DIR}/seam_probes/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include ${header}\n\nint seamProbe() { return 0; }\n" @ONLY)
    add_library(tb_seam_probe_${name} OBJECT EXCLUDE_FROM_ALL ${source})
    tb_game_code(tb_seam_probe_${name})
    add_test(NAME GameSeam.${name}
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tb_seam_probe_${name})
    # Probe builds share the build tree, so they run one at a time.
    set_tests_properties(GameSeam.${name} PROPERTIES RESOURCE_LOCK build_tree)
    if(expected)
      set_tests_properties(GameSeam.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
    endif()
  endforeach()
endfunction()

# The game executable needs the engine library and none of the libraries behind it.
function(tb_seam_link_test target)
  add_test(NAME GameSeam.ExecutableLinksOnlyTheEngine
    COMMAND bash -c "needed=$(readelf -d \"$1\") || exit 2; grep -q 'tb_engine' <<<\"$needed\" || exit 3; \
! grep -E 'Bullet|Detour|Recast|SDL|GL|EGL|epoxy' <<<\"$needed\"" _ $<TARGET_FILE:${target}>)
endfunction()
