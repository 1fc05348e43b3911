# Brings JUCE's module sources (from scripts/bootstrap) into one static library,
# kestrovane_juce, so that the modules are compiled once however many targets use them.
include_guard(GLOBAL)

set(kestrovane_juce_default "$ENV{KESTROVANE_JUCE_DIR}")
if(NOT kestrovane_juce_default)
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(kestrovane_juce_default "$ENV{XDG_CACHE_HOME}/kestrovane/juce")
    else()
        set(kestrovane_juce_default "$ENV{HOME}/.cache/kestrovane/juce")
    endif()
endif()
set(KESTROVANE_JUCE_DIR "${kestrovane_juce_default}" CACHE PATH "Folder holding JUCE's modules/ and cmake/")

if(NOT EXISTS "${KESTROVANE_JUCE_DIR}/modules/juce_core/juce_core.h")
    message(FATAL_ERROR "JUCE was not found in ${KESTROVANE_JUCE_DIR}; run scripts/bootstrap first.")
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
