# Helpers for the QML modules in src/qml/<module>.

# orv_placeholder_images(<target> TABLE <file> PREFIX <resource prefix>)
# Draws the pictures the table lists (tools/placeholder_images) at build time and embeds them in
# <target>'s resources under <prefix>. A table line: name width height glyph colour [2x] [glyph];
# "2x" adds name@2x.png at double size, "glyph" draws the glyph alone (an icon that a control tints).
function(orv_placeholder_images target)
  cmake_parse_arguments(ARG "" "TABLE;PREFIX" "" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/placeholder_images)
  file(STRINGS ${ARG_TABLE} lines ENCODING UTF-8)
  set(outputs)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 name)
    list(APPEND outputs ${out_dir}/${name})
    set(flags)
    list(LENGTH fields n)
    if(n GREATER 5)
      list(SUBLIST fields 5 -1 flags)
    endif()
    if("2x" IN_LIST flags)
      string(REGEX REPLACE "\\.png$" "@2x.png" name2 ${name})
      list(APPEND outputs ${out_dir}/${name2})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_TABLE})
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/tsan/qt.supp $<TARGET_FILE:placeholder_images> ${ARG_TABLE} ${out_dir}
    DEPENDS placeholder_images ${ARG_TABLE}
    COMMENT "Drawing the placeholder images of ${target}" VERBATIM)
  qt_add_resources(${target} ${target}_placeholder_images PREFIX ${ARG_PREFIX} BASE ${out_dir}
    FILES ${outputs})
endfunction()

# orv_qml_test(<name> LABEL <label> QML_DIR <dir> [MAIN <cpp>] [DEPS ...])
# A Qt Quick Test program over the tst_*.qml files in <dir>, built on the common module's test kit
# (Basic style, the qrc:/qt/qml import path, the fake bridge, failing on any QML warning), run
# by CTest on the offscreen platform. A MAIN of its own (which sets up the engine) gets <dir> as
# QUICK_TEST_SOURCE_DIR.
function(orv_qml_test name)
  if(NOT ORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;QML_DIR;MAIN" "DEPS" ${ARGN})
  if(ARG_MAIN)
    add_executable(${name} ${ARG_MAIN})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${ARG_QML_DIR}")
  else()
    set(main ${CMAKE_CURRENT_BINARY_DIR}/${name}_main.cpp)
    file(GENERATE OUTPUT ${main} CONTENT
      "#include \"qml_common_testing/quick_test_main.h\"\nint main(int argc, char** argv) {\n  return orvqmltest::RunQuickTests(argc, argv, \"${name}\", \"${ARG_QML_DIR}\");\n}\n")
    add_executable(${name} ${main})
  endif()
  target_link_libraries(${name} PRIVATE qml_common_testing ${ARG_DEPS})
  file(GLOB qml_tests CONFIGURE_DEPENDS ${ARG_QML_DIR}/tst_*.qml)
  target_sources(${name} PRIVATE ${qml_tests})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Basic;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# orv_qmllint_test(<name> LABEL <label> FILES ... [ARGS ...] [EXPECT <regex>])
# Runs qmllint at its default levels over the files with the build's and the system's QML folders as
# import paths (it then reports unresolved types and singletons that the resource-based lint target
# misses); any warning fails the test, and so does a file whose lint is turned off down to its end.
# With EXPECT the files are fixtures the lint must reject with a finding that matches <regex>.
function(orv_qmllint_test name)
  if(NOT ORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;EXPECT" "FILES;ARGS" ${ARGN})
  find_program(ORV_QMLLINT qmllint PATHS /usr/lib/qt6/bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} NO_DEFAULT_PATH)
  set(lint_args ${ARG_ARGS} -I ${CMAKE_BINARY_DIR}/qml -I /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qt6/qml ${ARG_FILES})
  string(REPLACE ";" "|" lint_list "${lint_args}")
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DQMLLINT=${ORV_QMLLINT} "-DEXPECT=${ARG_EXPECT}"
    "-DARGS=${lint_list}" -P ${PROJECT_SOURCE_DIR}/cmake/run_qmllint.cmake)
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120)
endfunction()
