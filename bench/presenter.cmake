# The presenter's bytes and time per frame beside ncurses' refresh: built
# where Google Benchmark is found (Debian libbenchmark-dev).
if(TARGET benchmark::benchmark)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(BENCH_NCURSESW QUIET IMPORTED_TARGET ncursesw)
  endif()
  if(TARGET PkgConfig::BENCH_NCURSESW)
    add_executable(presenter_bench ${CMAKE_CURRENT_LIST_DIR}/presenter_bench.cpp)
    target_link_libraries(presenter_bench PRIVATE eluvir_display eluvir_scrivex benchmark::benchmark
                          PkgConfig::BENCH_NCURSESW eluvir_warnings)
  endif()
endif()
