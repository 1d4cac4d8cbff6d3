# The layering check on small trees, one per case, against this build's own table of rooms: each
# forbidden include stops it with the file, the include and the rule; allowed ones pass.
#   cmake -DCHECK=<layering_check.cmake> -DTABLE=<rooms.cmake> -DWORK=<folder> -P this file
# A case: the file, its include line, the words its failure must say ("" when it must pass).
set(cases
    "src/run/bad.cpp|#include \"backends/gles/gles_renderer.h\"|game code never includes a backend"
    "src/scenes/bad.h|#include \"backends/headless/headless.h\"|game code never includes a backend"
    "src/home/bad.cpp|#include \"../backends/headless/headless.h\"|game code never includes a backend"
    "src/run/bad.cpp|#include <GLES3/gl3.h>|only a backend makes window, GL, audio or browser calls"
    "src/services/bad.cpp|#include \"app/demo_player.h\"|game code never includes the executable's code"
    "src/platform/bad.cpp|#include \"run/game_manager.h\"|the engine layer never includes game code"
    "src/platform/bad.h|#include \"backends/headless/headless.h\"|the engine layer never includes a backend"
    "src/platform/log.cpp|#include \"platform/scene.h\"|core may include only core"
    "src/backends/gles/bad.cpp|#include \"scenes/scenes.h\"|a backend never includes game code"
    "src/progress/bad.cpp|#include \"run/game_manager.h\"|progress may include only progress, platform, core"
    "tests/support/bad.h|#include \"app/controls.h\"|test support stays below app/"
    "src/scenes/good.cpp|#include \"run/game_manager.h\"|"
    "src/run/bad.cpp|#include \"services/ads_manager.h\"|run may include only"
    "src/home/bad.cpp|#include \"gifts/giftmanager.h\"|home may include only"
    "src/services/good.cpp|#include \"progress/ad_rewards.h\"|"
    "src/platform/good.cpp|#include \"platform/log.h\"|"
    "src/app/good.cpp|#include \"backends/gles/gles_renderer.h\"|"
    "tests/support/good.h|#include \"backends/headless/headless.h\"|")

set(failed 0)
set(number 0)
foreach(case IN LISTS cases)
    math(EXPR number "${number} + 1")
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 file)
    list(GET parts 1 include)
    list(LENGTH parts count)
    set(expected "")
    if(count GREATER 2)
        list(GET parts 2 expected)
    endif()
    set(tree ${WORK}/case${number})
    file(REMOVE_RECURSE ${tree})
    # The header a relative include reaches must be there, as it would be in the real tree.
    file(WRITE ${tree}/src/backends/headless/headless.h "#pragma once\n")
    file(WRITE ${tree}/${file} "// A fixture of the layering check.\n${include}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DTABLE=${TABLE} -P ${CHECK}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            message(NOTICE "FAIL ${file} with ${include}: refused, expected to pass:\n${out}")
            math(EXPR failed "${failed} + 1")
        endif()
        continue()
    endif()
    string(FIND "${out}" "${file}:2: includes" names_file)
    string(FIND "${out}" "${expected}" names_rule)
    if(result EQUAL 0 OR names_file EQUAL -1 OR names_rule EQUAL -1)
        message(NOTICE "FAIL ${file} with ${include}: expected a refusal naming the file, line "
                       "and \"${expected}\", got (exit ${result}):\n${out}")
        math(EXPR failed "${failed} + 1")
    endif()
endforeach()
if(failed GREATER 0)
    message(FATAL_ERROR "${failed} of ${number} cases went wrong")
endif()
message(STATUS "${number} cases as expected")
