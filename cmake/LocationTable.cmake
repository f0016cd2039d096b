# Reads the location code table (data/locations.csv, written by
# scripts/make_locations.py) at configure time, checks its shape and writes it
# as constant data into a generated source file of the core library.
# Pure CMake on purpose: the build needs no interpreter.
set(_loc_csv "${CMAKE_CURRENT_SOURCE_DIR}/data/locations.csv")
set(_loc_rows_expected 3369)
if(NOT EXISTS "${_loc_csv}")
  message(FATAL_ERROR "Location table missing: ${_loc_csv}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_loc_csv}")

file(STRINGS "${_loc_csv}" _loc_lines)
list(LENGTH _loc_lines _loc_line_count)
if(_loc_line_count LESS 1)
  message(FATAL_ERROR "${_loc_csv}: empty file")
endif()
list(GET _loc_lines 0 _loc_head)
if(NOT _loc_head STREQUAL "state_number,location_number,abbreviation,name")
  message(FATAL_ERROR "${_loc_csv}: unexpected header line '${_loc_head}'")
endif()
list(REMOVE_AT _loc_lines 0)

set(_loc_body "")
set(_loc_rows 0)
set(_loc_prev_state 0)
foreach(_l IN LISTS _loc_lines)
  if(_l STREQUAL "")
    continue()
  endif()
  if(NOT _l MATCHES "^([0-9]+),([0-9]+),([A-Z]*),(.+)$")
    message(FATAL_ERROR "${_loc_csv}: cannot read row ${_loc_rows}: '${_l}'")
  endif()
  set(_s "${CMAKE_MATCH_1}")
  set(_n "${CMAKE_MATCH_2}")
  set(_a "${CMAKE_MATCH_3}")
  set(_name "${CMAKE_MATCH_4}")
  if(_name MATCHES "^\"(.*)\"$")
    set(_name "${CMAKE_MATCH_1}")
    string(REPLACE "\"\"" "\"" _name "${_name}")
  endif()
  # The lookups rely on these: a row's state is its location number / 1000,
  # groups ascend, abbreviations are empty or two letters, names fit 40.
  math(EXPR _ns "${_n} / 1000")
  string(LENGTH "${_a}" _alen)
  string(LENGTH "${_name}" _namelen)
  if(NOT _ns EQUAL _s OR _n LESS 1000 OR _n GREATER 99999 OR _s LESS _loc_prev_state
     OR _alen EQUAL 1 OR _namelen GREATER 40)
    message(FATAL_ERROR "${_loc_csv}: row ${_loc_rows} is malformed: '${_l}'")
  endif()
  set(_loc_prev_state ${_s})
  string(REPLACE "\\" "\\\\" _name "${_name}")
  string(REPLACE "\"" "\\\"" _name "${_name}")
  string(APPEND _loc_body "    {${_s}, ${_n}, \"${_a}\", \"${_name}\"},\n")
  math(EXPR _loc_rows "${_loc_rows} + 1")
endforeach()
if(NOT _loc_rows EQUAL _loc_rows_expected)
  message(FATAL_ERROR "${_loc_csv}: expected ${_loc_rows_expected} location rows, found ${_loc_rows}")
endif()

set(_loc_out "${CMAKE_BINARY_DIR}/generated/location_table.cpp")
file(WRITE "${_loc_out}.tmp"
"// Generated from data/locations.csv at configure time. Do not edit.
#include \"alerts/eas_fips.h\"

namespace tempesta::alerts {
static_assert(kLocationRowCount == ${_loc_rows}, \"location table size\");
constinit const std::array<LocationRow, kLocationRowCount> kLocationTable = {{
${_loc_body}}};
}  // namespace tempesta::alerts
")
configure_file("${_loc_out}.tmp" "${_loc_out}" COPYONLY)
set(TEMPESTA_LOCATION_SOURCES "${_loc_out}")
