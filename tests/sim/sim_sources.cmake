# The simulated DOS, the second reading of the rules and what the runs on it share, for the
# tests and the fuzz targets alike; each adds how a problem the simulation finds is told.
set(ZENTOR_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sim_dos.cpp ${CMAKE_CURRENT_LIST_DIR}/sim_drive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_faults.cpp ${CMAKE_CURRENT_LIST_DIR}/../reference/reference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/reports.cpp ${CMAKE_CURRENT_LIST_DIR}/../support/sim_run.cpp)
