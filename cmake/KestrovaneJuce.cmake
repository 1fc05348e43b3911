# Brings JUCE's module sources (from scripts/bootstrap) into one static library,
# kestrovane_juce, so that the modules are compiled once however many targets use them.
include_guard(GLOBAL)

# The editor builds only on JUCE with this checkout's patches applied (scripts/juce-patches): scripts/bootstrap
# keeps such a copy in its cache as juce-patched-<sum>, and marks it with the sum: the first 16 digits of the
# SHA-256 of the patches' own SHA-256 lines ("<digits>  -"), in name order. Without a folder named, the configure
# takes that copy; a folder without the mark (the plain download, or a copy of older patches) is refused, as it
# would build a program that passes for the editor and behaves otherwise.
file(GLOB kestrovane_juce_patches "${CMAKE_CURRENT_LIST_DIR}/../scripts/juce-patches/*.patch")
list(SORT kestrovane_juce_patches)
set(kestrovane_juce_patch_sums "")
foreach(patch IN LISTS kestrovane_juce_patches)
    file(SHA256 "${patch}" sum)
    string(APPEND kestrovane_juce_patch_sums "${sum}  -\n")
endforeach()
string(SHA256 kestrovane_juce_patch_sum "${kestrovane_juce_patch_sums}")
string(SUBSTRING "${kestrovane_juce_patch_sum}" 0 16 kestrovane_juce_patch_sum)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(kestrovane_juce_cache "$ENV{XDG_CACHE_HOME}/kestrovane")
else()
    set(kestrovane_juce_cache "$ENV{HOME}/.cache/kestrovane")
endif()
if(DEFINED ENV{KESTROVANE_CACHE} AND NOT "$ENV{KESTROVANE_CACHE}" STREQUAL "")
    set(kestrovane_juce_cache "$ENV{KESTROVANE_CACHE}")
endif()
set(kestrovane_juce_default "$ENV{KESTROVANE_JUCE_DIR}")
if(NOT kestrovane_juce_default)
    if(kestrovane_juce_patches)
        set(kestrovane_juce_default "${kestrovane_juce_cache}/juce-patched-${kestrovane_juce_patch_sum}")
    else()
        set(kestrovane_juce_default "${kestrovane_juce_cache}/juce")
    endif()
endif()
set(KESTROVANE_JUCE_DIR "${kestrovane_juce_default}" CACHE PATH "Folder holding JUCE's modules/ and cmake/, patched by scripts/bootstrap")

if(NOT EXISTS "${KESTROVANE_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR "JUCE was not found in ${KESTROVANE_JUCE_DIR}; run scripts/bootstrap first.")
endif()
if(kestrovane_juce_patches)
    set(kestrovane_juce_mark "")
    if(EXISTS "${KESTROVANE_JUCE_DIR}/.kestrovane-patches")
        file(STRINGS "${KESTROVANE_JUCE_DIR}/.kestrovane-patches" kestrovane_juce_mark LIMIT_COUNT 1)
    endif()
    if(NOT kestrovane_juce_mark STREQUAL kestrovane_juce_patch_sum)
        message(FATAL_ERROR "JUCE in ${KESTROVANE_JUCE_DIR} does not carry this checkout's patches "
                            "(scripts/juce-patches); run scripts/bootstrap, and configure with the folder it prints "
                            "or with none.")
    endif()
endif()

# JUCE's CMake helpers expect this tool to exist; nothing here runs it.
if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED GLOBAL)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "/bin/false")
endif()

include("${KESTROVANE_JUCE_DIR}/cmake/JUCEModuleSupport.cmake")

# A project that needs fewer modules (the fuzzer) may name them first.
if(DEFINED KESTROVANE_JUCE_MODULES)
    set(kestrovane_juce_modules ${KESTROVANE_JUCE_MODULES})
else()
    set(kestrovane_juce_modules
        juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
        juce_animation juce_opengl juce_cryptography)
endif()
foreach(module IN LISTS kestrovane_juce_modules)
    if(NOT TARGET juce::${module})
        juce_add_module("${KESTROVANE_JUCE_DIR}/modules/${module}" ALIAS_NAMESPACE juce)
    endif()
endforeach()

find_package(PkgConfig REQUIRED)
# Debian's JUCE sources leave out the bundled image and compression libraries: link the system ones.
pkg_check_modules(KESTROVANE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET libcurl libpng libjpeg zlib)

# JUCE's recommended configuration flags are left out: they add -g -O0 to a debug build after the project's own
# flags, and CMake's per-configuration flags give the same otherwise (-O3 in Release).
add_library(kestrovane_juce STATIC)
set_target_properties(kestrovane_juce PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
list(TRANSFORM kestrovane_juce_modules PREPEND "juce::" OUTPUT_VARIABLE kestrovane_juce_module_targets)
target_link_libraries(kestrovane_juce
    PRIVATE ${kestrovane_juce_module_targets}
    PUBLIC PkgConfig::KESTROVANE_SYSTEM_LIBS)
target_compile_definitions(kestrovane_juce PUBLIC
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_XSHM=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
# Module targets are INTERFACE libraries carrying their sources; hand on only their
# include paths and definitions, so that nothing downstream compiles JUCE again.
target_compile_definitions(kestrovane_juce INTERFACE $<TARGET_PROPERTY:kestrovane_juce,COMPILE_DEFINITIONS>)
target_include_directories(kestrovane_juce SYSTEM INTERFACE $<TARGET_PROPERTY:kestrovane_juce,INCLUDE_DIRECTORIES>)
