# The rooms of src/ and the arrows between them, held by the build: each room's headers are on
# the include path only of the targets that link it, and a check the build runs first stops any
# include the paths alone cannot (docs/architecture.md).
#
# ivorela_room(ROOM KIND <engine|backend|game|app> DIR <folder under src/> TARGETS <target>...
#              [FILES <file>...])
# Declares a room: its folder (with FILES, only those files of it), the house rules of its kind,
# and the targets built from it. Every target gets the room's include root, a folder of
# cmake/include_roots/ that holds a link to src/<DIR> alone, so "<DIR>/x.h" is found only through
# a target that links the room. (The roots are in the source tree, so a header's name in what is
# built, such as a sanitizer's locations, is a source path, never the build folder's.) The rooms
# a room may include are its own and those of the targets its targets link directly
# (src/CMakeLists.txt): an arrow is a link line there.
function(ivorela_room room)
    cmake_parse_arguments(ROOM "" "KIND;DIR" "TARGETS;FILES" ${ARGN})
    ivorela_include_root(${ROOM_DIR} root)
    if(NOT IS_SYMLINK ${root}/${ROOM_DIR})
        ivorela_include_root_fixup(${ROOM_DIR} commands)
        message(FATAL_ERROR "room ${room} has no include root: run\n  ${commands}\n"
                            "and commit the link")
    endif()
    foreach(target ${ROOM_TARGETS})
        ivorela_use_include_root(${target} ${ROOM_DIR})
        set_property(GLOBAL PROPERTY IVORELA_ROOM_OF_${target} ${room})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY IVORELA_ROOMS ${room})
    set_property(GLOBAL PROPERTY IVORELA_ROOM_${room}_KIND ${ROOM_KIND})
    set_property(GLOBAL PROPERTY IVORELA_ROOM_${room}_DIR src/${ROOM_DIR})
    set_property(GLOBAL PROPERTY IVORELA_ROOM_${room}_FILES ${ROOM_FILES})
    set_property(GLOBAL APPEND PROPERTY IVORELA_ROOM_${room}_TARGETS ${ROOM_TARGETS})
endfunction()

# The folder whose only entry, <dir>, links to src/<dir>.
function(ivorela_include_root dir out)
    string(REPLACE "/" "_" key ${dir})
    set(${out} ${PROJECT_SOURCE_DIR}/cmake/include_roots/${key} PARENT_SCOPE)
endfunction()

# The shell commands that make the include root of src/<dir>: the folder the link sits in, then
# the link, relative so that it holds in any checkout. A folder where the link belongs (left by
# an earlier attempt) goes first, or the link would land inside it.
function(ivorela_include_root_fixup dir out)
    ivorela_include_root(${dir} root)
    set(link ${root}/${dir})
    cmake_path(GET link PARENT_PATH folder)
    cmake_path(RELATIVE_PATH PROJECT_SOURCE_DIR BASE_DIRECTORY ${folder} OUTPUT_VARIABLE up)
    string(REGEX REPLACE "/$" "" up "${up}")
    set(commands "mkdir -p ${folder} && ln -s ${up}/src/${dir} ${link}")
    if(IS_DIRECTORY ${link} AND NOT IS_SYMLINK ${link})
        set(commands "rm -r ${link} && ${commands}")
    endif()
    set(${out} "${commands}" PARENT_SCOPE)
endfunction()

# The target, and those that link it, see the root of src/<dir>.
function(ivorela_use_include_root target dir)
    ivorela_include_root(${dir} root)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# ivorela_room_targets(ROOM TARGET...): more targets built from a room declared before (the app's
# targets that only some builds have).
function(ivorela_room_targets room)
    get_property(dir GLOBAL PROPERTY IVORELA_ROOM_${room}_DIR)
    string(REGEX REPLACE "^src/" "" dir ${dir})
    foreach(target ${ARGN})
        ivorela_use_include_root(${target} ${dir})
        set_property(GLOBAL PROPERTY IVORELA_ROOM_OF_${target} ${room})
    endforeach()
    set_property(GLOBAL APPEND PROPERTY IVORELA_ROOM_${room}_TARGETS ${ARGN})
endfunction()

# The engine layer is one room to its users: what an engine target's headers include (the
# foundation's, through platform/) they may include too.
function(ivorela_engine_exports target uses_var)
    get_property(room GLOBAL PROPERTY IVORELA_ROOM_OF_${target})
    get_property(kind GLOBAL PROPERTY IVORELA_ROOM_${room}_KIND)
    if(NOT kind STREQUAL "engine")
        return()
    endif()
    set(uses ${${uses_var}})
    get_target_property(exports ${target} INTERFACE_LINK_LIBRARIES)
    foreach(export ${exports})
        if(TARGET ${export})
            get_property(exported GLOBAL PROPERTY IVORELA_ROOM_OF_${export})
            if(exported)
                list(APPEND uses ${exported})
                ivorela_engine_exports(${export} uses)
            endif()
        endif()
    endforeach()
    set(${uses_var} ${uses} PARENT_SCOPE)
endfunction()

# The game rooms go one way, down the order they are declared in: a game room links only those
# declared before it, so a screen above is reached through what it registers below, never by a
# link back up.
macro(ivorela_check_one_way room kind uses seen)
    if("${kind}" STREQUAL "game")
        foreach(used ${uses})
            get_property(used_kind GLOBAL PROPERTY IVORELA_ROOM_${used}_KIND)
            if(used_kind STREQUAL "game" AND NOT used STREQUAL "${room}" AND NOT used IN_LIST ${seen})
                message(FATAL_ERROR "game room ${room} links ${used}, which is above it: the game "
                                    "rooms go one way, down the list in src/CMakeLists.txt")
            endif()
        endforeach()
        list(APPEND ${seen} ${room})
    endif()
endmacro()

# The table the check reads: every room's kind, folder, files and the rooms it may include.
function(ivorela_write_room_table file)
    get_property(rooms GLOBAL PROPERTY IVORELA_ROOMS)
    set(text "# Written by cmake/rooms.cmake from src/CMakeLists.txt: the rooms and their arrows.\n")
    string(APPEND text "set(IVORELA_ROOMS ${rooms})\n")
    foreach(room ${rooms})
        get_property(kind GLOBAL PROPERTY IVORELA_ROOM_${room}_KIND)
        get_property(dir GLOBAL PROPERTY IVORELA_ROOM_${room}_DIR)
        get_property(files GLOBAL PROPERTY IVORELA_ROOM_${room}_FILES)
        get_property(targets GLOBAL PROPERTY IVORELA_ROOM_${room}_TARGETS)
        set(uses ${room})
        foreach(target ${targets})
            get_target_property(links ${target} LINK_LIBRARIES)
            foreach(link ${links})
                if(TARGET ${link})
                    get_property(used GLOBAL PROPERTY IVORELA_ROOM_OF_${link})
                    if(used)
                        list(APPEND uses ${used})
                        ivorela_engine_exports(${link} uses)
                    endif()
                endif()
            endforeach()
        endforeach()
        list(REMOVE_DUPLICATES uses)
        ivorela_check_one_way(${room} "${kind}" "${uses}" game_rooms)
        string(APPEND text "set(ROOM_${room}_KIND ${kind})\n"
                           "set(ROOM_${room}_DIR ${dir})\n"
                           "set(ROOM_${room}_FILES ${files})\n"
                           "set(ROOM_${room}_TARGETS ${targets})\n"
                           "set(ROOM_${room}_USES ${uses})\n")
    endforeach()
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}")
endfunction()

# ivorela_layering(): the check as a target that every target of ours waits for, run again when
# a source or the table changes.
function(ivorela_layering)
    set(table ${CMAKE_BINARY_DIR}/layering/rooms.cmake)
    ivorela_write_room_table(${table})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp
         ${PROJECT_SOURCE_DIR}/tests/support/*.h)
    set(stamp ${CMAKE_BINARY_DIR}/layering/checked.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DTABLE=${table} -DSTAMP=${stamp}
                -P ${PROJECT_SOURCE_DIR}/cmake/layering_check.cmake
        DEPENDS ${sources} ${table} ${PROJECT_SOURCE_DIR}/cmake/layering_check.cmake
        COMMENT "Checking the includes against the rooms' arrows"
        VERBATIM)
    add_custom_target(ivorela_layering DEPENDS ${stamp})
    ivorela_wait_for_layering(${PROJECT_SOURCE_DIR})
endfunction()

# Every build-system target of our own folders (not the web build's GoogleTest) waits for it.
function(ivorela_wait_for_layering dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT target STREQUAL "ivorela_layering" AND NOT type STREQUAL "INTERFACE_LIBRARY")
            add_dependencies(${target} ivorela_layering)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdir} ours)
        if(ours)
            ivorela_wait_for_layering(${subdir})
        endif()
    endforeach()
endfunction()
