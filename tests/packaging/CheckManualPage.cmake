# The manual page renders without a warning from man and groff, with all its sections.
# Arguments: MAN (the man program), PAGE (the uncompressed page).
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8 ${MAN} --warnings -l ${PAGE}
                RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(result OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man --warnings -l ${PAGE} (${result}):\n${warnings}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES)
    if(NOT text MATCHES "\n${section}\n")
        message(FATAL_ERROR "the manual page has no section ${section}:\n${text}")
    endif()
endforeach()
