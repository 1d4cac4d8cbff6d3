# The compiler half of the boundaries: with a target's include path (its own root and those of
# what it links), a header of a room it may use is found and one of any other room is not.
#   cmake -DCXX=<compiler> -DROOTS=<file of the target's include folders> -DHEADER=<h>
#         -DFOUND=<ON|OFF> -DWORK=<folder> -P this file
file(STRINGS ${ROOTS} roots)
set(flags)
foreach(root IN LISTS roots)
    list(APPEND flags -I${root})
endforeach()
# Named after the roots and the header: cases of one header for two targets run side by side.
get_filename_component(target ${ROOTS} NAME_WE)
string(MAKE_C_IDENTIFIER "${target}_${HEADER}" name)
set(probe ${WORK}/${name}.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${CXX} -std=c++20 -E ${flags} ${probe}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(FOUND AND NOT result EQUAL 0)
    message(FATAL_ERROR "\"${HEADER}\" should be found on ${ROOTS}:\n${err}")
endif()
if(NOT FOUND AND result EQUAL 0)
    message(FATAL_ERROR "\"${HEADER}\" should not be found on ${ROOTS}")
endif()
string(FIND "${err}" "${HEADER}" names_header)
if(NOT FOUND AND names_header EQUAL -1)
    message(FATAL_ERROR "the probe of \"${HEADER}\" failed for another reason:\n${err}")
endif()
