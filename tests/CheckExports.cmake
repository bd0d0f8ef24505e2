# Fails unless every entry point of the module library is a defined, unmangled dynamic symbol.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
set(expected RynFPGAOpen RynFPGAClose RynGetBoardCount RynGetBoardIndex RynGetBoardInfo
    RynUsbGetBoardInfo RynGetError RynUsbGetError)
foreach(name IN LISTS expected)
    if(NOT symbols MATCHES "[0-9a-f]+ T ${name}\n")
        message(FATAL_ERROR "${name} is not exported as a plain name by ${LIBRARY}")
    endif()
endforeach()
message(STATUS "all ${expected} exported")
