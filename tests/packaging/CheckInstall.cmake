# Installs the build into a folder of its own and compares what arrives with the layout a
# Linux desktop expects. Arguments: BUILD_DIR, PREFIX (emptied first), METAINFO (its name).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(result)
    message(FATAL_ERROR "cmake --install failed (${result}): ${errors}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected
    bin/morvane
    share/applications/morvane.desktop
    share/doc/morvane/changelog.gz
    share/doc/morvane/copyright
    share/icons/hicolor/256x256/apps/morvane.png
    share/icons/hicolor/scalable/apps/morvane.svg
    share/man/man1/morvane.1.gz
    share/metainfo/${METAINFO})
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()
# The PNG signature and the start of its header: 256 pixels wide, 256 high.
file(READ ${PREFIX}/share/icons/hicolor/256x256/apps/morvane.png header LIMIT 24 HEX)
if(NOT header STREQUAL "89504e470d0a1a0a0000000d494844520000010000000100")
    message(FATAL_ERROR "the PNG icon is not a PNG of 256 x 256 pixels: ${header}")
endif()
file(REMOVE_RECURSE ${PREFIX})
