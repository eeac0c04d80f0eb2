find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Static libraries as thin archives: they name their objects instead of holding copies of them, which
# saves a sanitizer build more than a gigabyte of disk.
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Every project target links this for warnings, sanitizers and Qt's strictness switches.
add_library(tavrin_build_options INTERFACE)
target_compile_options(tavrin_build_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Wno-missing-field-initializers)
# g++ 12 reports false null dereferences inside Qt's containers once it inlines at -O2; the check runs in
# the debug and CI builds, where it is reliable.
target_compile_options(tavrin_build_options INTERFACE $<$<CONFIG:Debug>:-Wnull-dereference>)
target_compile_definitions(tavrin_build_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH)
if(TAVRIN_WERROR)
    target_compile_options(tavrin_build_options INTERFACE -Werror)
endif()
if(TAVRIN_SANITIZE)
    set(_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang 14 cannot emit coroutines under its indirect-call type check ("Cannot represent a
        # difference across sections"); g++ has no such check.
        list(APPEND _sanitizers -fno-sanitize=function)
    endif()
    target_compile_options(tavrin_build_options INTERFACE ${_sanitizers})
    target_link_options(tavrin_build_options INTERFACE ${_sanitizers})
    # A sanitizer build's programs are mostly debug information (about 500 MB for the largest test
    # program); compressed they take 40 % less disk, and the sanitizers' reports still name file and line.
    target_link_options(tavrin_build_options INTERFACE -Wl,--compress-debug-sections=zlib)
endif()

# The QML compiler's generated C++ shadows its own parameters; our sources keep -Wshadow.
function(tavrin_relax_generated_qml target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "qmlcache/")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-shadow)
        endif()
    endforeach()
endfunction()

if(TAVRIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAVRIN_FUZZ needs clang (libFuzzer); use the fuzz preset")
    endif()
    # Coverage for libFuzzer in every project library; the fuzz targets link the engine itself.
    target_compile_options(tavrin_build_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
