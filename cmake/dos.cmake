# How ZENTOR.COM is built, and whether this machine can build it: the option ZENTOR_DOS is on by
# default only where a probe with the DOS flags compiles, assembles and links.

# The flags are g++'s, so with clang as the project's compiler the g++ beside it builds ZENTOR.COM.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZENTOR_DOS_CXX ${CMAKE_CXX_COMPILER} CACHE FILEPATH "The g++ that compiles ZENTOR.COM")
else()
  find_program(ZENTOR_DOS_CXX NAMES g++ DOC "The g++ that compiles ZENTOR.COM")
endif()
find_program(ZENTOR_DOS_AS NAMES as DOC "The assembler of ZENTOR.COM (as --32)")
find_program(ZENTOR_DOS_LD NAMES ld DOC "The linker of ZENTOR.COM (ld -m elf_i386)")
find_program(ZENTOR_DOS_ZIP NAMES zip DOC "The zip that makes the DOS distribution, zentor-dos.zip")
mark_as_advanced(ZENTOR_DOS_AS ZENTOR_DOS_LD ZENTOR_DOS_ZIP)

# How every C++ file of ZENTOR.COM is compiled, and the core's freestanding check with it.
set(ZENTOR_DOS_FLAGS
  -m16 -march=i386 -mno-80387 -std=c++20 -ffreestanding -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -fno-pie -fno-threadsafe-statics -Os
  # Smaller code: arguments in registers, and no stack alignment beyond the word.
  -mregparm=3 -mpreferred-stack-boundary=2
  # The program segment prefix is at offset 0 of the program's segment: a pointer to a small
  # address there is real, not the null page that g++ otherwise warns of.
  --param=min-pagesize=0
  -DZENTOR_TARGET_DOS)
set(ZENTOR_DOS_OBJECT_FLAGS
  # The memory routines must not be compiled into calls to themselves.
  -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections)

# Sets ${result} to what fails when the DOS tools build a tiny program of the headers the core
# includes, or to nothing when they do; -Werror, since a flag a compiler ignores changes the code.
function(zentor_probe_dos result)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/zentor_dos_probe)
  file(REMOVE_RECURSE ${probe})
  file(MAKE_DIRECTORY ${probe})
  foreach(tool CXX AS LD)
    if(NOT ZENTOR_DOS_${tool})
      set(${result} "ZENTOR_DOS_${tool} is not found" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(compile ${ZENTOR_DOS_CXX} ${ZENTOR_DOS_FLAGS} ${ZENTOR_DOS_OBJECT_FLAGS} -Werror
      -c ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dos_probe.cpp -o ${probe}/probe.o)
  set(assemble ${ZENTOR_DOS_AS} --32 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dos_probe.S -o ${probe}/start.o)
  set(link ${ZENTOR_DOS_LD} -m elf_i386 --gc-sections -e _start -Ttext=0x100 --oformat binary
      -o ${probe}/PROBE.COM ${probe}/start.o ${probe}/probe.o)
  foreach(step compile assemble link)
    execute_process(COMMAND ${${step}} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status STREQUAL "0")
      string(REGEX MATCH "[^\n]+" first "${output}")
      if(NOT first AND status MATCHES "^[0-9]+$")
        set(first "exit status ${status}")
      elseif(NOT first)
        set(first "${status}")
      endif()
      list(GET ${step} 0 command)
      set(${result} "${command} does not ${step} for DOS: ${first}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

# Not probed when switched off; switched on (on the command line or kept from an earlier
# configure), a failing probe is an error rather than a build without ZENTOR.COM.
if(DEFINED ZENTOR_DOS AND NOT ZENTOR_DOS)
  message(STATUS "ZENTOR.COM is not built: ZENTOR_DOS is OFF (-DZENTOR_DOS=ON builds it)")
else()
  message(CHECK_START "Checking that ${ZENTOR_DOS_CXX} builds ZENTOR.COM")
  zentor_probe_dos(zentor_dos_failure)
  if(zentor_dos_failure AND ZENTOR_DOS)
    message(CHECK_FAIL "no")
    message(FATAL_ERROR "ZENTOR_DOS is ON, but ZENTOR.COM cannot be built here: ${zentor_dos_failure}\n"
      "Install what scripts/install-deps installs (g++ with g++-multilib, binutils), set ZENTOR_DOS_CXX "
      "to a g++ that builds for DOS, or configure with -DZENTOR_DOS=OFF.")
  elseif(zentor_dos_failure)
    message(CHECK_FAIL "no: ${zentor_dos_failure}")
    message(STATUS "ZENTOR.COM is not built and its tests are left out (ZENTOR_DOS is OFF)")
  else()
    message(CHECK_PASS "yes")
  endif()
endif()
if(zentor_dos_failure AND NOT DEFINED ZENTOR_DOS)
  # Off for this configure only, so that the next one after the tools are installed builds it.
  set(ZENTOR_DOS OFF)
else()
  option(ZENTOR_DOS "Build ZENTOR.COM, the DOS program" ON)
endif()
