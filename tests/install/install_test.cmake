# The installed game: `cmake --install` into a temporary prefix puts the executable, its assets,
# the desktop entry and the icons in the XDG layout, and the installed game draws its screens
# with those assets from another working directory, with no path into the build tree.
# cmake -DBUILD_DIR=<build folder> [-DSTRIP=<strip>] -P install_test.cmake
if(NOT BUILD_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<build folder> -P install_test.cmake")
endif()

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(prefix ${root}/prefix)
set(elsewhere ${root}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})

function(fail why)
    file(REMOVE_RECURSE ${root})
    message(FATAL_ERROR "${why}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE installed OUTPUT_QUIET ERROR_VARIABLE install_error)
if(NOT installed EQUAL 0)
    fail("cmake --install failed: ${install_error}")
endif()

set(expected
    bin/ivorela
    share/ivorela/fonts/ui.ttf
    share/ivorela/sprites/Button/home.png
    share/ivorela/icons/ivorela-256.png
    share/applications/ivorela.desktop
    share/icons/hicolor/scalable/apps/ivorela.svg)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/ivorela.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${prefix}/${file})
        fail("the install has no ${file}")
    endif()
endforeach()
file(GLOB build_files LIST_DIRECTORIES false ${prefix}/share/ivorela/*)
if(build_files)
    fail("the build's own files were installed with the assets: ${build_files}")
endif()

file(READ ${prefix}/share/applications/ivorela.desktop entry)
foreach(line "Type=Application" "Exec=ivorela" "Icon=ivorela")
    string(FIND "${entry}" "\n${line}\n" at)
    if(at EQUAL -1)
        fail("the desktop entry has no line ${line}")
    endif()
endforeach()

# The installed game knows no build folder: nothing it reads names one (a debug build's own
# debug information names it, so that is stripped from a copy first).
set(program ${prefix}/bin/ivorela)
if(STRIP)
    set(program ${root}/ivorela.stripped)
    execute_process(COMMAND ${STRIP} -o ${program} ${prefix}/bin/ivorela
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
file(STRINGS ${program} build_paths REGEX "${BUILD_DIR}")
if(build_paths)
    fail("the installed executable names the build folder: ${build_paths}")
endif()

# From another working directory, the home screen drawn with the installed assets.
file(WRITE ${elsewhere}/home.scn "frames 10\nscreenshot home.png\ndump\n")
execute_process(COMMAND ${prefix}/bin/ivorela --headless --script home.scn --seed 1
                        --data-dir ${elsewhere}/data
                WORKING_DIRECTORY ${elsewhere}
                RESULT_VARIABLE ran OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT ran EQUAL 0)
    fail("the installed game did not run its script (${ran}): ${err}")
endif()
if(NOT EXISTS ${elsewhere}/home.png)
    fail("the installed game drew no screenshot")
endif()
foreach(missing "renderer: no picture" "no readable UI font")
    string(FIND "${out}${err}" "${missing}" at)
    if(NOT at EQUAL -1)
        fail("the installed game did not find its assets: ${out}${err}")
    endif()
endforeach()
file(REMOVE_RECURSE ${root})
