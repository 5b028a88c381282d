# The marks of the phonetic schemes: the corpus of informal Latin-letter
# Tamil, the dictionary spelled letter by letter (where aspell and aspell-ta
# are installed), and the speed of each scheme on a 60 KB document.
if(TARGET eluvir_scrivex)
  add_executable(tanglish_bench ${CMAKE_CURRENT_LIST_DIR}/tanglish_bench.cpp)
  target_link_libraries(tanglish_bench PRIVATE eluvir_scrivex eluvir_warnings)
  target_compile_definitions(tanglish_bench PRIVATE
    TANGLISH_CORPUS="${PROJECT_SOURCE_DIR}/src/scrivex/testdata/tanglish.txt")
endif()
