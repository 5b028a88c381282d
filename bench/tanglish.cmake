# The marks of the phonetic schemes: the corpus of informal Latin-letter
# Tamil, the dictionary spelled letter by letter (where aspell and aspell-ta
# are installed), and the speed of each scheme on a 60 KB document. The
# corpus reader and scorer serve only this benchmark and live beside it.
add_library(eluvir_corpus ${CMAKE_CURRENT_LIST_DIR}/corpus.cpp)
target_include_directories(eluvir_corpus PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(eluvir_corpus PUBLIC eluvir_scrivex PRIVATE eluvir_warnings)
add_executable(tanglish_bench ${CMAKE_CURRENT_LIST_DIR}/tanglish_bench.cpp)
target_link_libraries(tanglish_bench PRIVATE eluvir_corpus eluvir_warnings)
target_compile_definitions(tanglish_bench PRIVATE
  TANGLISH_CORPUS="${PROJECT_SOURCE_DIR}/src/scrivex/testdata/tanglish.txt")
if(ELUVIR_TESTS)
  add_executable(corpus_tests ${CMAKE_CURRENT_LIST_DIR}/corpus_test.cpp)
  target_link_libraries(corpus_tests PRIVATE eluvir_corpus GTest::gtest_main eluvir_warnings)
  target_compile_definitions(corpus_tests PRIVATE
    SCRIVEX_TESTDATA="${PROJECT_SOURCE_DIR}/src/scrivex/testdata")
  gtest_discover_tests(corpus_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()
