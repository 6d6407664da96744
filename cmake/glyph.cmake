# glyph_library(NAME DIR [PARTS sub ...] [LINKS ...]): a static library of
# every .cpp in DIR and in the named subfolders of DIR (no others), with the
# project root on the include path.
function(glyph_library name dir)
  cmake_parse_arguments(ARG "" "" "PARTS;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(part ${ARG_PARTS})
    file(GLOB part_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/${part}/*.cpp)
    list(APPEND sources ${part_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
endfunction()

# glyph_test(NAME DIR [LINKS ...]): one GoogleTest executable of every .cpp in
# tests/DIR, registered with CTest test by test.
function(glyph_test name dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE GLYPH_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                             GLYPH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# glyph_all_libraries(OUT): every library of the tree that exists, top layer
# first, for executables (benchmarks, fuzz targets) that may use any of them.
function(glyph_all_libraries out)
  set(libs)
  foreach(lib wall doorkit shell comm console base host pc pc_command pc_serial pc_xmem pc_runtime pc_crt pc_dos pc_bios
              pc_core pc_util)
    if(TARGET ${lib})
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()
