# The browser side of the frame benchmark (bench/WebPageBench.cpp): the crowded level of
# bench/CrowdedLevel.cpp on the same engine and game libraries as the page, in a module of its own
# with a bare page, never part of the shipped build. Built only when asked:
#   cmake --build --preset web --target tb_web_bench
set(TB_WEB_BENCH_DIR "${CMAKE_SOURCE_DIR}/build/web-bench" CACHE PATH "Where the benchmark page and module go")

add_executable(tb_web_bench EXCLUDE_FROM_ALL bench/CrowdedLevel.cpp bench/web/WebBenchMain.cpp)
target_include_directories(tb_web_bench PRIVATE bench)
target_link_libraries(tb_web_bench PRIVATE -Wl,--whole-archive tb_game tb_engine -Wl,--no-whole-archive web_physics)
set_target_properties(tb_web_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TB_WEB_BENCH_DIR}")
# The page's memory and libraries, so the frame runs on what the game runs on.
target_link_options(tb_web_bench PRIVATE ${TB_WEB_RUNTIME_OPTIONS}
  -sEXPORTED_FUNCTIONS=_tb_bench_start,_tb_bench_frames
  -sEXPORTED_RUNTIME_METHODS=ccall)
set_property(TARGET tb_web_bench APPEND PROPERTY LINK_DEPENDS ${TB_DATA_FILES})
add_custom_command(TARGET tb_web_bench POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/bench/web/index.html" "${TB_WEB_BENCH_DIR}/index.html")
