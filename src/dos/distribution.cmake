# Makes the DOS distribution, a ZIP of ZENTOR.COM, README.TXT (with this build's figures: the
# memory it needs, the longest line, the return points of its failure reports), the example
# ZENTOR.INI and HALYX.INI, the link map ZENTOR.MAP and HOURLY.BAT; every text file with CR LF.
# Run by the build as cmake -P with these set: COM and MAP, the program and its map; SOURCE,
# this directory; APP, the run sequence's; EXAMPLES, the example directory; STRING_SPACE and
# VERSION; CHANGELOG, whose first entry's date all the files get, so that the same sources give
# the same archive; ZIP, the zip program; STAGE, where the files are put together; OUTPUT.
set(files ZENTOR.COM README.TXT ZENTOR.INI HALYX.INI HOURLY.BAT ZENTOR.MAP)

# Writes ${text} to ${file} with every line ending in CR LF.
function(write_dos_text file text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${file} "${text}")
endfunction()

# Sets ${out} to ${number} with a comma before each group of three digits, as README.TXT has them.
function(with_commas out number)
  while(number MATCHES "^([0-9]+)([0-9][0-9][0-9])(.*)$")
    set(number "${CMAKE_MATCH_1},${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
  endwhile()
  set(${out} ${number} PARENT_SCOPE)
endfunction()

# Sets ${out} to the hexadecimal value of linker symbol ${name} as the map assigns it.
function(map_symbol out name)
  if(NOT map MATCHES "0x([0-9a-f]+) +${name} = ")
    message(FATAL_ERROR "${MAP} does not say what ${name} is")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY ${COM} ${EXAMPLES}/ZENTOR.INI ${EXAMPLES}/HALYX.INI DESTINATION ${STAGE})
file(READ ${SOURCE}/HOURLY.BAT text)
write_dos_text(${STAGE}/HOURLY.BAT "${text}")
# The map without the build's own directory, which means nothing on DOS.
file(READ ${MAP} map)
get_filename_component(built ${COM} DIRECTORY)
string(REPLACE "${built}/" "" text "${map}")
write_dos_text(${STAGE}/ZENTOR.MAP "${text}")

# The memory: the string space starts where the program's code, data and BSS end (from the
# program segment prefix on), and the stack comes after it.
map_symbol(stringSpaceAt zentorStringSpace)
map_symbol(stackBytes zentorStackBytes)
math(EXPR smallest "0x${stringSpaceAt} + 0x${stackBytes}")
math(EXPR stack "0x${stackBytes}")
math(EXPR longest "${STRING_SPACE} / 2 - 2")
with_commas(ZENTOR_SMALLEST_BLOCK ${smallest})
with_commas(ZENTOR_STACK_BYTES ${stack})
with_commas(ZENTOR_STRING_SPACE ${STRING_SPACE})
with_commas(ZENTOR_LONGEST_LINE ${longest})
set(ZENTOR_VERSION ${VERSION})

# The return points, "step offset" a line; each step's offsets fill a column of 10 in the table,
# "????" where the code could not be matched to the steps.
execute_process(COMMAND sh ${SOURCE}/return_points.sh ${MAP} ${COM} ${APP}/run_sequence.cpp ${APP}/run_sequence.h
  OUTPUT_VARIABLE points ERROR_VARIABLE warning RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "README.TXT's return points cannot be found: ${warning}")
elseif(warning)
  message(WARNING "README.TXT names no step's return point: ${warning}")
endif()
string(REGEX MATCHALL "[0-9A-F-]+ [0-9A-F]+" points "${points}")
file(READ ${SOURCE}/README.TXT.in template)
string(REGEX MATCHALL "@ZENTOR_AT_[0-9A-F]+@" steps "${template}")
foreach(step ${steps})
  string(REGEX REPLACE "@ZENTOR_AT_([0-9A-F]+)@" "\\1" step ${step})
  set(cell)
  foreach(point ${points})
    if(point MATCHES "^${step} ([0-9A-F]+)$")
      string(APPEND cell "${CMAKE_MATCH_1} ")
    endif()
  endforeach()
  if(NOT cell)
    set(cell "????")
  endif()
  if(NOT DEFINED ZENTOR_EXAMPLE_OFFSET)
    string(SUBSTRING "${cell}" 0 4 ZENTOR_EXAMPLE_OFFSET)
  endif()
  string(LENGTH "${cell}" length)
  while(length LESS 10)
    string(APPEND cell " ")
    math(EXPR length "${length} + 1")
  endwhile()
  set(ZENTOR_AT_${step} "${cell}")
endforeach()
string(CONFIGURE "${template}" text @ONLY)
write_dos_text(${STAGE}/README.TXT "${text}")

# The same bytes for the same sources: one date, that of the release, in UTC, and no Unix
# extras (zip -X), which would hold the times the files were made.
file(STRINGS ${CHANGELOG} trailer REGEX "^ -- .*  [A-Z][a-z][a-z], " LIMIT_COUNT 1)
if(NOT trailer MATCHES "^ -- .*  ([A-Z][a-z][a-z], .*)$")
  message(FATAL_ERROR "${CHANGELOG} has no dated entry to date the DOS distribution")
endif()
set(date "${CMAKE_MATCH_1}")
set(ENV{TZ} UTC)
file(CHMOD_RECURSE ${STAGE} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND touch -d "${date}" ${files} WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${OUTPUT}.new)
execute_process(COMMAND ${ZIP} -X -D -9 -q ${OUTPUT}.new ${files} WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUTPUT}.new ${OUTPUT})
