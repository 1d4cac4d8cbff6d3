# Writes <PAGE_DIR>/sw.js from TEMPLATE: the build's version (a hash of FILES) and the files to
# cache. Run after the page is linked; FILES are relative to PAGE_DIR.
set(digest "")
set(quoted "\"./\"")
foreach(file IN LISTS FILES)
    file(SHA256 ${PAGE_DIR}/${file} hash)
    string(APPEND digest "${file}:${hash};")
    string(APPEND quoted ", \"${file}\"")
endforeach()
string(SHA256 version "${digest}")
string(SUBSTRING ${version} 0 16 IVORELA_BUILD_VERSION)
set(IVORELA_CACHE_FILES "[${quoted}]")
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
