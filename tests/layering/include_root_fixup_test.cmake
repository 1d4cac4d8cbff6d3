# The commands a configure error suggests for a room without its include root, run in a small
# tree: afterwards the root holds the link itself, and a header of the room is found through it,
# for a top-level room, a room in a subfolder, and after an earlier attempt left a folder there.
#   cmake -DROOMS=<cmake/rooms.cmake> -DWORK=<folder> -P this file
file(REMOVE_RECURSE ${WORK})
set(PROJECT_SOURCE_DIR ${WORK})
include(${ROOMS})

function(expect_fixed dir)
    ivorela_include_root_fixup(${dir} commands)
    execute_process(COMMAND sh -c "${commands}" RESULT_VARIABLE result ERROR_VARIABLE err)
    ivorela_include_root(${dir} root)
    if(NOT result EQUAL 0 OR NOT IS_SYMLINK ${root}/${dir} OR NOT EXISTS ${root}/${dir}/room.h)
        message(FATAL_ERROR "for src/${dir}, \"${commands}\" did not make the link ${root}/${dir}"
                            " to the room (exit ${result}): ${err}")
    endif()
endfunction()

foreach(dir newroom backends/nullsound server/queue)
    file(WRITE ${WORK}/src/${dir}/room.h "")
    expect_fixed(${dir})
endforeach()

# The suggestion as it used to be: a real folder where the link belongs, the link inside it.
file(WRITE ${WORK}/src/backends/quiet/room.h "")
ivorela_include_root(backends/quiet root)
file(MAKE_DIRECTORY ${root}/backends/quiet)
file(CREATE_LINK ../../../../../src/backends/quiet ${root}/backends/quiet/quiet SYMBOLIC)
expect_fixed(backends/quiet)
