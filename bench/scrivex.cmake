# scrivex against the m17n input-method engine: built only where m17n and its
# ta-itrans method's headers are found (Debian libm17n-dev, m17n-db).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(M17N QUIET IMPORTED_TARGET m17n-shell)
endif()
if(TARGET PkgConfig::M17N AND TARGET scrivex)
  add_executable(scrivex_bench ${CMAKE_CURRENT_LIST_DIR}/scrivex_bench.cpp)
  target_link_libraries(scrivex_bench PRIVATE eluvir_scrivex PkgConfig::M17N eluvir_warnings)
  target_compile_definitions(scrivex_bench PRIVATE SCRIVEX_PATH="$<TARGET_FILE:scrivex>")
  add_dependencies(scrivex_bench scrivex)
endif()
