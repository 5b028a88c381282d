# scrivex's throughput and memory; beside the m17n input-method engine where
# m17n and its ta-itrans method's headers are found (Debian libm17n-dev,
# m17n-db), else without that peer.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(M17N QUIET IMPORTED_TARGET m17n-shell)
endif()
add_executable(scrivex_bench ${CMAKE_CURRENT_LIST_DIR}/scrivex_bench.cpp)
target_link_libraries(scrivex_bench PRIVATE eluvir_scrivex eluvir_warnings)
if(TARGET PkgConfig::M17N)
  target_link_libraries(scrivex_bench PRIVATE PkgConfig::M17N)
  target_compile_definitions(scrivex_bench PRIVATE SCRIVEX_BENCH_M17N)
endif()
target_compile_definitions(scrivex_bench PRIVATE SCRIVEX_PATH="$<TARGET_FILE:scrivex>")
add_dependencies(scrivex_bench scrivex)
