# Build identity, fixed at configure time: program name, four-part version, build date and
# time, 40-hex commit id and the platform tag.
find_package(Git QUIET)
set(ORV_COMMIT_HASH "0000000000000000000000000000000000000000")
set(ORV_BUILD_NUMBER 0)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE _hash
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
  if(_rc EQUAL 0 AND _hash MATCHES "^[0-9a-f]+$")
    set(ORV_COMMIT_HASH ${_hash})
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE _count
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
  if(_rc EQUAL 0 AND _count MATCHES "^[0-9]+$")
    set(ORV_BUILD_NUMBER ${_count})
  endif()
endif()
set(ORV_VERSION_TEXT "v${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${ORV_BUILD_NUMBER}")
# Date as "Mmm dd yyyy" with the day padded by a blank, like the C __DATE__ macro.
string(TIMESTAMP _month "%m")
string(TIMESTAMP _day "%d")
string(TIMESTAMP _year "%Y")
string(TIMESTAMP ORV_BUILD_TIME "%H:%M:%S")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR _mi "${_month} - 1")
list(GET _months ${_mi} _mname)
math(EXPR _dnum "${_day} + 0")
if(_dnum LESS 10)
  set(_day " ${_dnum}")
endif()
set(ORV_BUILD_DATE "${_mname} ${_day} ${_year}")
set(ORV_PLATFORM_TAG "linux-x86_64")
set(ORV_PROGRAM_NAME "orvalis")

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_info.h.in
  ${CMAKE_BINARY_DIR}/generated/build_info/build_info.h @ONLY)
add_library(orv_build_info INTERFACE)
target_include_directories(orv_build_info INTERFACE ${CMAKE_BINARY_DIR}/generated)
