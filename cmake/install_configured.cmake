# Run by cmake --install and by CPack: writes each file of ZENTOR_CONFIGURED_FILES with the
# installed paths of ZENTOR_INSTALLED_PATHS in place of their @NAME@, for the prefix that this
# install uses, and installs it. At build time the prefix is not yet known: CPack installs the
# same build at /usr, and cmake --install --prefix anywhere.

# The path $path as installed: one under the prefix unless it is absolute, as GNUInstallDirs has it.
function(zentor_installed_path result path)
  if(IS_ABSOLUTE "${path}")
    set(${result} "${path}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${path}" PARENT_SCOPE)
  endif()
endfunction()

# One stage a place installed to, so that installs to two places at once do not share a file.
string(MD5 stage "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${ZENTOR_STAGE_DIR}/${stage}")
file(MAKE_DIRECTORY "${stage}")

set(files "${ZENTOR_CONFIGURED_FILES}")
while(files)
  list(POP_FRONT files source destination name)
  file(READ "${ZENTOR_SOURCE_DIR}/${source}" text)
  set(paths "${ZENTOR_INSTALLED_PATHS}")
  while(paths)
    list(POP_FRONT paths key path)
    zentor_installed_path(path "${path}")
    # A manual page writes a minus as \-; a bare - is a hyphen, which a terminal may not show as -.
    if(name MATCHES "\\.[1-9](\\.gz)?$")
      string(REPLACE "-" "\\-" path "${path}")
    endif()
    string(REPLACE "@${key}@" "${path}" text "${text}")
  endwhile()
  if(text MATCHES "@ZENTOR_[A-Z_]*@")
    message(FATAL_ERROR "${source} names ${CMAKE_MATCH_0}, which is no installed path")
  endif()
  # A name that ends in .gz is compressed as Debian wants, without a name or a time.
  if(name MATCHES "^(.+)\\.gz$")
    file(WRITE "${stage}/${CMAKE_MATCH_1}" "${text}")
    execute_process(COMMAND "${ZENTOR_GZIP}" -9nf "${stage}/${CMAKE_MATCH_1}" COMMAND_ERROR_IS_FATAL ANY)
  else()
    file(WRITE "${stage}/${name}" "${text}")
  endif()
  zentor_installed_path(destination "${destination}")
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${stage}/${name}")
endwhile()
