# One program however it is built: a configure that names no JUCE folder builds on the copy that carries the
# project's patches, and one that names the plain download is refused with a sentence saying what to do.
# Run with -DKESTROVANE_SOURCE_DIR, -DWORK_DIR, -DGENERATOR and -DJUCE_CACHE (the bootstrap's cache folder).

# Both configures share one build folder, so that the compilers are found once.
file(REMOVE_RECURSE "${WORK_DIR}")
function(configure_folder_project result output)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env --unset=KESTROVANE_JUCE_DIR "KESTROVANE_CACHE=${JUCE_CACHE}"
                "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
                "-DKESTROVANE_SOURCE_DIR=${KESTROVANE_SOURCE_DIR}" ${ARGN}
        RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE text)
    set(${result} "${code}" PARENT_SCOPE)
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# No folder named: the patched copy, which the queued-input patch's declaration marks.
configure_folder_project(code text)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "a configure without a JUCE folder failed:\n${text}")
endif()
string(REGEX MATCH "JUCE folder: [^\n]*" line "${text}")
string(REPLACE "JUCE folder: " "" folder "${line}")
file(READ "${folder}/modules/juce_events/native/juce_EventLoop_linux.h" header)
string(FIND "${header}" "setBufferedInputCheck" mark)
if(mark EQUAL -1)
    message(FATAL_ERROR "a configure without a JUCE folder took unpatched sources: ${folder}")
endif()

# The plain download named: refused, saying how to get the patched copy.
configure_folder_project(code text "-DKESTROVANE_JUCE_DIR=${JUCE_CACHE}/juce")
if(code EQUAL 0)
    message(FATAL_ERROR "a configure on the unpatched download of JUCE succeeded")
endif()
string(REGEX REPLACE "[ \n]+" " " flat "${text}")
string(FIND "${flat}" "does not carry this checkout's patches (scripts/juce-patches); run scripts/bootstrap" said)
if(said EQUAL -1)
    message(FATAL_ERROR "the refusal does not say to run scripts/bootstrap:\n${text}")
endif()
