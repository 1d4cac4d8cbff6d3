# The libraries the build takes from Debian: nlohmann-json and stb (header-only), GoogleTest, and
# for the server SQLite, libsodium and Boost.
# The web toolchain must not see the host's /usr/include, so there the header-only libraries
# are given through a folder of their own, and GoogleTest is built from Debian's sources.
if(EMSCRIPTEN)
    set(IVORELA_HEADER_LIBS ${CMAKE_BINARY_DIR}/header_libs)
    file(MAKE_DIRECTORY ${IVORELA_HEADER_LIBS})
    foreach(library nlohmann stb)
        if(NOT EXISTS ${IVORELA_HEADER_LIBS}/${library})
            file(CREATE_LINK /usr/include/${library} ${IVORELA_HEADER_LIBS}/${library} SYMBOLIC)
        endif()
    endforeach()
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${IVORELA_HEADER_LIBS})
    add_library(ivorela_stb INTERFACE)
    target_include_directories(ivorela_stb SYSTEM INTERFACE ${IVORELA_HEADER_LIBS})
else()
    find_package(nlohmann_json REQUIRED)
    add_library(ivorela_stb INTERFACE)  # /usr/include/stb, on the default path
endif()

# The game services' server: SQLite, libsodium (through pkg-config), Boost's headers (Beast, Asio).
if(IVORELA_SERVER)
    find_package(SQLite3 REQUIRED)
    find_package(PostgreSQL REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
    find_package(Boost 1.74 REQUIRED)
endif()

# libcurl: the desktop's HTTP client for the online services.
if(NOT EMSCRIPTEN)
    find_package(CURL REQUIRED)
endif()

# GoogleTest: the installed package on the desktop; on the web, Debian's sources built with the
# toolchain, without threads.
function(ivorela_find_gtest)
    if(NOT EMSCRIPTEN)
        find_package(GTest REQUIRED)
        return()
    endif()
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(target gtest gtest_main gmock gmock_main)
        # Its own warnings are not ours to fix.
        target_compile_options(${target} PRIVATE -w)
        if(NOT TARGET GTest::${target})
            add_library(GTest::${target} ALIAS ${target})
        endif()
    endforeach()
endfunction()
