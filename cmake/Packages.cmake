# SPDX-License-Identifier: LGPL-2.1-or-later
# Debian packages from the install rules (tools/make-packages.sh builds them from the default
# build, configured with the prefix /usr): the module library, its development files, the programs
# with their data, the simulated drivers, and (with RYN_BUILD_REMOTE) ryn-server and the network
# driver.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ryn7712)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantrel <support@vantrel.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_OUTPUT_FILE_PREFIX packages)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library development programs simdrivers)
if(RYN_BUILD_REMOTE)
    list(APPEND CPACK_COMPONENTS_ALL server remotedriver)
endif()
if(RYN_BUILD_PYTHON)
    list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.vantrel.com/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The simulated drivers need the simulated world beside them, in the same package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/bin)

set(RYN_DEB_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(RYN_LIBRARY_PACKAGE librynfpga${PROJECT_VERSION_MAJOR})

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${RYN_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
    "Module library for FPGA converter modules on carrier boards\n"
    "RynFPGA opens a converter module on a PCI or USB carrier board through the carrier's\n"
    "driver library and hands it to the caller as an object: FPGA configuration, registers,\n"
    "transfers, converter and clock set-up, test waveforms and capture files.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME librynfpga-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${RYN_LIBRARY_PACKAGE} (= ${RYN_DEB_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Module library for FPGA converter modules - development files\n"
    "Headers (<ryn/IFRynModels.h>), the CMake package RynFPGA and the pkg-config file RynFPGA.pc\n"
    "for programs that link the module library.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ryn7712)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${RYN_LIBRARY_PACKAGE} (= ${RYN_DEB_VERSION})")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS ryn7712-sim-drivers)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
    "Programs for FPGA converter modules on carrier boards\n"
    "Zentrim, a dialog program with one page per module model, and ryn, which does the same\n"
    "bench tasks from the command line and from scripts, with the user guide and the\n"
    "demonstration configurations.")

set(CPACK_DEBIAN_SIMDRIVERS_PACKAGE_NAME ryn7712-sim-drivers)
set(CPACK_DEBIAN_SIMDRIVERS_PACKAGE_DEPENDS "${RYN_LIBRARY_PACKAGE} (= ${RYN_DEB_VERSION})")
set(CPACK_COMPONENT_SIMDRIVERS_DESCRIPTION
    "Simulated carrier drivers for the FPGA module library\n"
    "Simulated PCI and USB carrier boards with a simulated module, which the module library\n"
    "finds last, after any vendor's drivers, so every program works without hardware.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ryn7712-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS ryn7712-sim-drivers)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "Network server for the carrier boards of FPGA converter modules\n"
    "ryn-server runs on the machine with the carrier boards and serves their operations,\n"
    "through the carrier drivers installed there, to the network carrier driver of clients\n"
    "elsewhere. It listens on loopback unless told otherwise, needs TLS beyond it, and\n"
    "refuses clients without its token. With a systemd unit.")

set(CPACK_DEBIAN_REMOTEDRIVER_PACKAGE_NAME ryn7712-remote-driver)
set(CPACK_DEBIAN_REMOTEDRIVER_PACKAGE_DEPENDS "${RYN_LIBRARY_PACKAGE} (= ${RYN_DEB_VERSION})")
set(CPACK_COMPONENT_REMOTEDRIVER_DESCRIPTION
    "Network carrier drivers for the FPGA module library\n"
    "Builds of the PCI and USB carrier drivers that send every board operation to a\n"
    "ryn-server elsewhere, which the module library takes when RYN_REMOTE=HOST:PORT is set,\n"
    "so the programs drive boards on another machine unchanged.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-ryn7712)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${RYN_LIBRARY_PACKAGE} (= ${RYN_DEB_VERSION}), python3 (>= ${RYN_PYTHON_VERSION}), python3 (<< ${RYN_PYTHON_NEXT_VERSION}), python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "ryn7712-sim-drivers, python3-matplotlib")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "Python module for FPGA converter modules on carrier boards\n"
    "The module ryn opens boards and modules, runs every model operation with the pages'\n"
    "defaults and returns captures as numpy arrays, with type hints.")

include(CPack)
