# SPDX-License-Identifier: GPL-3.0-or-later
# Fails unless every entry point of the module library is a defined, unmangled dynamic symbol, and
# every model's close is the one close function under another name.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
set(models Ryn412 Ryn427 Ryn436 Ryn448 Ryn455 Ryn463 Ryn479 Ryn586)
set(expected RynFPGAOpen RynFPGAClose RynGetBoardCount RynGetBoardIndex RynGetBoardInfo
    RynUsbGetBoardInfo RynGetError RynUsbGetError
    Ryn412Close Ryn427Close Ryn436Close Ryn448Close Ryn455Close Ryn463Close Ryn479Close
    Ryn586Close)
foreach(model IN LISTS models)
    list(APPEND expected ${model}Open)
endforeach()
foreach(name IN LISTS expected)
    if(NOT symbols MATCHES "([0-9a-f]+) T ${name}\n")
        message(FATAL_ERROR "${name} is not exported as a plain name by ${LIBRARY}")
    endif()
    set(address_of_${name} ${CMAKE_MATCH_1})
endforeach()
foreach(name Ryn412Close Ryn427Close Ryn436Close Ryn448Close Ryn455Close Ryn463Close
             Ryn479Close Ryn586Close)
    if(NOT address_of_${name} STREQUAL address_of_RynFPGAClose)
        message(FATAL_ERROR "${name} is not the close function RynFPGAClose")
    endif()
endforeach()
message(STATUS "all ${expected} exported")
