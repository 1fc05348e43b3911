include_guard(GLOBAL)

# Compile options for the project's own code (never JUCE's).
function(kestrovane_target_options target)
    set_target_properties(${target} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor -Wno-missing-field-initializers
                                                 $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
        if(KESTROVANE_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

# kestrovane_add_library(name SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
function(kestrovane_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    kestrovane_target_options(${name})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
    target_link_libraries(${name} PUBLIC kestrovane_juce ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    if(NOT name STREQUAL "kestrovane_document")
        kestrovane_precompiled_headers(${name})
    endif()
endfunction()

# Parsing JUCE's GUI module headers is most of what a file that includes them costs to compile. They are
# precompiled once per build, by a target of their own (and once more with GoogleTest's headers for the
# tests), and every target that uses JUCE's GUI reuses that. The document model stays without it, so that
# it keeps compiling against juce_core alone.
set(kestrovane_juce_pch_headers
    <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h> <juce_gui_extra/juce_gui_extra.h>
    <juce_animation/juce_animation.h> <juce_opengl/juce_opengl.h> <juce_cryptography/juce_cryptography.h>)

set(kestrovane_cmake_dir "${CMAKE_CURRENT_LIST_DIR}")

# kestrovane_precompiled_headers(target [TESTS]): TESTS adds GoogleTest's and GoogleMock's headers.
function(kestrovane_precompiled_headers target)
    cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
    if(NOT KESTROVANE_PRECOMPILE_HEADERS)
        return()
    endif()
    set(donor kestrovane_juce_pch)
    set(headers ${kestrovane_juce_pch_headers})
    if(ARG_TESTS)
        set(donor kestrovane_test_pch)
        list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    if(NOT TARGET ${donor})
        # Compiled with the same options as the targets that reuse its header: the compiler refuses it otherwise.
        add_library(${donor} STATIC "${kestrovane_cmake_dir}/PrecompiledHeaders.cpp")
        kestrovane_target_options(${donor})
        target_link_libraries(${donor} PRIVATE kestrovane_juce)
        if(ARG_TESTS)
            target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
        endif()
        target_precompile_headers(${donor} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    # A file that sets one of JUCE's switches before including it must parse JUCE itself.
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE)
        if(path MATCHES "\\.cpp$" AND EXISTS "${path}")
            file(STRINGS "${path}" switches REGEX "^#define JUCE_" LIMIT_COUNT 1)
            if(switches)
                set_source_files_properties("${source}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
        endif()
    endforeach()
endfunction()
