# The layering check, run by the build before it compiles anything (cmake -P): every include of
# src/ and tests/support/ must follow an arrow of the rooms' table that cmake/rooms.cmake writes.
# It stops what include paths alone cannot: a link line that grants too much, a relative path
# ("../"), a header reached through a room's public links, the foundation's files beside the
# rest of platform/, and a backend's system library.
#   cmake -DROOT=<source tree> -DTABLE=<rooms.cmake> [-DSTAMP=<file>] -P layering_check.cmake
cmake_minimum_required(VERSION 3.25)
include(${TABLE})

# The system headers that only a backend may include: window, GL, audio and browser calls.
set(BACKEND_LIBRARY_HEADERS "^(GLFW|GLES2|GLES3|EGL|KHR|AL|X11|emscripten)/|^emscripten\\.h$")

# The room that holds `path` (relative to ROOT): "support" for test support, empty for none.
function(room_of path out)
    if(path MATCHES "^tests/support/")
        set(${out} support PARENT_SCOPE)
        return()
    endif()
    get_filename_component(dir ${path} DIRECTORY)
    get_filename_component(name ${path} NAME)
    set(best "")
    set(best_length 0)
    foreach(room ${IVORELA_ROOMS})
        if(ROOM_${room}_FILES)
            if(dir STREQUAL ROOM_${room}_DIR AND name IN_LIST ROOM_${room}_FILES)
                set(${out} ${room} PARENT_SCOPE)
                return()
            endif()
            continue()
        endif()
        string(LENGTH ${ROOM_${room}_DIR} length)
        if((dir STREQUAL ROOM_${room}_DIR OR dir MATCHES "^${ROOM_${room}_DIR}/")
           AND length GREATER best_length)
            set(best ${room})
            set(best_length ${length})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(kind_of room out)
    if(room STREQUAL "support")
        set(${out} test PARENT_SCOPE)
    elseif(room STREQUAL "library")
        set(${out} library PARENT_SCOPE)
    else()
        set(${out} "${ROOM_${room}_KIND}" PARENT_SCOPE)
    endif()
endfunction()

# The rule that `room` (of `kind`) breaks by including `used` (of `used_kind`); empty if none.
function(broken_rule room kind used used_kind out)
    set(rule "")
    if(used_kind STREQUAL "server" AND NOT kind STREQUAL "server")
        set(rule "only the server's rooms include the server's code: the game reaches the "
                 "services over HTTP")
    elseif(kind STREQUAL "server" AND used_kind MATCHES "^(app|library)$")
        set(rule "the server has no window, GL, audio or browser, and none of the game's "
                 "executable (app/)")
    elseif(kind STREQUAL "app" OR used STREQUAL room)
        # The executable may use every room; a room its own headers.
    elseif(kind STREQUAL "test")
        if(used_kind STREQUAL "app")
            set(rule "test support stays below app/: a fixture includes what it tests, never "
                     "the executable's code")
        endif()
    elseif(kind STREQUAL "engine" AND used_kind STREQUAL "game")
        set(rule "the engine layer never includes game code")
    elseif(kind STREQUAL "engine" AND used_kind MATCHES "^(backend|app)$")
        set(rule "the engine layer never includes a backend or app/: backends implement its "
                 "contracts, the executable picks them")
    elseif(kind MATCHES "^(engine|game)$" AND used_kind STREQUAL "library")
        set(rule "only a backend makes window, GL, audio or browser calls")
    elseif(kind STREQUAL "game" AND used_kind STREQUAL "backend")
        set(rule "game code never includes a backend: it reaches the engine through platform/ "
                 "headers alone")
    elseif(kind STREQUAL "game" AND used_kind STREQUAL "app")
        set(rule "game code never includes the executable's code (app/)")
    elseif(kind STREQUAL "backend" AND used_kind MATCHES "^(game|app)$")
        set(rule "a backend never includes game code or app/: it implements the engine "
                 "layer's contracts")
    elseif(NOT used_kind STREQUAL "library" AND NOT used IN_LIST ROOM_${room}_USES)
        list(JOIN ROOM_${room}_USES ", " uses)
        list(JOIN ROOM_${room}_TARGETS ", " targets)
        set(rule "${room} may include only ${uses}: the rooms its targets (${targets}) link in "
                 "src/CMakeLists.txt. A new arrow is a link there, and a game room links only "
                 "the game rooms below it")
    endif()
    string(JOIN "" rule ${rule})
    set(${out} "${rule}" PARENT_SCOPE)
endfunction()

# The line number of the first line of `file` that includes `include`.
function(line_of file include out)
    file(STRINGS ${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        string(FIND "${line}" "${include}" at)
        if(line MATCHES "^[ \t]*#[ \t]*include" AND at GREATER -1)
            break()
        endif()
    endforeach()
    set(${out} ${number} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp
     ${ROOT}/tests/support/*.h)
list(SORT files)
set(failures 0)
foreach(path ${files})
    room_of(${path} room)
    if(NOT room)
        continue()
    endif()
    kind_of(${room} kind)
    get_filename_component(dir ${path} DIRECTORY)
    file(STRINGS ${ROOT}/${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" include
               "${line}")
        if(include MATCHES "${BACKEND_LIBRARY_HEADERS}")
            set(used library)
        else()
            # As the compiler looks: beside the including file first, then from an include root.
            set(target ${dir}/${include})
            if(EXISTS ${ROOT}/${target})
                # Through whatever links it passes, to the file itself.
                file(REAL_PATH ${ROOT}/${target} real)
                file(REAL_PATH ${ROOT} real_root)
                file(RELATIVE_PATH target ${real_root} ${real})
            else()
                set(target src/${include})
            endif()
            cmake_path(NORMAL_PATH target)
            room_of(${target} used)
        endif()
        if(NOT used)
            continue()
        endif()
        kind_of(${used} used_kind)
        broken_rule(${room} "${kind}" ${used} "${used_kind}" rule)
        if(rule)
            line_of(${ROOT}/${path} "${include}" number)
            message(NOTICE "${path}:${number}: includes \"${include}\" (${used}): ${rule}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "layering: ${failures} include(s) cross a boundary the wrong way; "
                        "the rooms and their arrows are in docs/architecture.md")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
