# Checks the engine's rooms: a file may include headers of its own room and of rooms of a
# lower rank, never of a higher or an equal one, and no engine file includes Qt.
# Run as: cmake -DENGINE_DIR=<src/engine> -P CheckEngineRooms.cmake
set(rank_core 0)          # image, parallel loops, memory policy, errors, pixel statistics
set(rank_fits 1)          # FITS files, headers, values, patterns, frame keywords
set(rank_display 1)       # display limits, mappings, image statistics
set(rank_automation 2)    # Application, Document, the object registry
set(rank_registration 3)  # stars, matching, transforms, phase correlation, warping
set(rank_processing 3)    # filters, background, geometry, bad pixels, sharpening
set(rank_stacking 4)      # frame combiners, the frame store, stacks
set(rank_calibration 5)   # calibration sets and their application
set(rank_plugins 6)       # the three plug-ins and the standard classes

file(GLOB_RECURSE files RELATIVE ${ENGINE_DIR} ${ENGINE_DIR}/*.h ${ENGINE_DIR}/*.cpp)
set(faults "")
foreach(file IN LISTS files)
    string(REGEX MATCH "^[^/]+" room "${file}")
    if(NOT DEFINED rank_${room})
        list(APPEND faults "${file}: lies in no known room")
        continue()
    endif()
    file(STRINGS ${ENGINE_DIR}/${file} includes REGEX "^#include")
    foreach(line IN LISTS includes)
        if(line MATCHES "^#include <Q")
            list(APPEND faults "${file}: includes Qt (${line})")
        elseif(line MATCHES "^#include \"engine/([^/]+)/")
            set(used ${CMAKE_MATCH_1})
            if(NOT used STREQUAL room AND NOT rank_${used} LESS rank_${room})
                list(APPEND faults "${file}: room ${room} includes the room ${used} (${line})")
            endif()
        elseif(line MATCHES "^#include \"")
            list(APPEND faults "${file}: includes a header outside the engine's rooms (${line})")
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n" report)
    message(FATAL_ERROR "${report}")
endif()
