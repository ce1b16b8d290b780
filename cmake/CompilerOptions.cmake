set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

include_directories(${PROJECT_SOURCE_DIR})
add_compile_definitions(_GLIBCXX_ASSERTIONS)
add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wformat-security -Wnon-virtual-dtor -Wold-style-cast
                    -Woverloaded-virtual -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
# clang links its sanitizer runtimes into programs only, so a shared library of a fuzzing build keeps their symbols open.
if(NOT Q7_FUZZ)
  add_link_options(LINKER:--no-undefined)
endif()

if(Q7_GCC_OPTIONS)
  add_compile_options(
    # A Chinese literal is its GBK bytes. GB18030 gives the same bytes and, unlike GBK, can compile <chrono>.
    -fexec-charset=GB18030
    # One "unique" symbol would keep the module in memory after dlclose.
    -fno-gnu-unique
    -Wshadow=local)
endif()

if(Q7_SANITIZERS)
  add_compile_options(-fsanitize=${Q7_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${Q7_SANITIZERS})
endif()

if(Q7_FUZZ)
  # Coverage for the fuzzer in everything of ours; only the targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
