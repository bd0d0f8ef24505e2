# SPDX-License-Identifier: LGPL-2.1-or-later
# Where everything goes, installed and in the build tree. The build tree has the installed shape
# wherever a program finds something relative to itself: the simulated drivers lie in the module
# library's private folder below the library (the folder name is also written in
# Include/DriverSearch.cpp), the data folder (examples, guide) at the same place relative to the
# programs as installed.
set(RYN_PRIVATE_FOLDER rynfpga)
set(RYN_DATA_FOLDER ryn7712)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}"
   OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    message(FATAL_ERROR "CMAKE_INSTALL_LIBDIR, _BINDIR and _DATADIR must be relative to the "
                        "prefix: the programs find the library and their data relative to "
                        "themselves")
endif()
# Installed.
set(RYN_INSTALL_SIM_DRIVER_DIR ${CMAKE_INSTALL_LIBDIR}/${RYN_PRIVATE_FOLDER}/sim)
set(RYN_INSTALL_REMOTE_DRIVER_DIR ${CMAKE_INSTALL_LIBDIR}/${RYN_PRIVATE_FOLDER}/remote)
set(RYN_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${RYN_DATA_FOLDER})
set(RYN_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/RynFPGA)

# The way from the programs to their data folder (RYN_BIN_TO_DATA, compiled into Zentrim).
file(RELATIVE_PATH RYN_BIN_TO_DATA /${CMAKE_INSTALL_BINDIR} /${RYN_INSTALL_DATA_DIR})

# The build tree.
set(RYN_BUILD_SIM_DRIVER_DIR ${CMAKE_BINARY_DIR}/bin/${RYN_PRIVATE_FOLDER}/sim)
set(RYN_BUILD_REMOTE_DRIVER_DIR ${CMAKE_BINARY_DIR}/bin/${RYN_PRIVATE_FOLDER}/remote)
cmake_path(ABSOLUTE_PATH RYN_BIN_TO_DATA BASE_DIRECTORY ${CMAKE_BINARY_DIR}/bin NORMALIZE
           OUTPUT_VARIABLE RYN_BUILD_DATA_DIR)

# The programs load the module library by name through the system's search, which their RUNPATH
# extends by the way from themselves to the library folder: an installation into any prefix runs
# from there alone.
file(RELATIVE_PATH RYN_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set(RYN_PROGRAM_INSTALL_RPATH "$ORIGIN/${RYN_BIN_TO_LIB}")

# The project version, for every program and the library's file name.
configure_file(${CMAKE_CURRENT_LIST_DIR}/RynVersion.h.in
               ${CMAKE_BINARY_DIR}/generated/RynVersion.h @ONLY)
