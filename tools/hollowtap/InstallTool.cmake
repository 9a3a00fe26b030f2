# Copies the hollowtap executable into DESTINATION (cmake -P script). The copy
# is renamed into place, so a hollowtap that is running keeps working.
file(MAKE_DIRECTORY "${DESTINATION}")
file(COPY_FILE "${SOURCE}" "${DESTINATION}/.hollowtap.new")
file(CHMOD "${DESTINATION}/.hollowtap.new"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${DESTINATION}/.hollowtap.new" "${DESTINATION}/hollowtap")
message(STATUS "Installed hollowtap into ${DESTINATION}")

set(onPath FALSE)
string(REPLACE ":" ";" pathFolders "$ENV{PATH}")
foreach(folder IN LISTS pathFolders)
    file(REAL_PATH "${folder}" realFolder)
    file(REAL_PATH "${DESTINATION}" realDestination)
    if(realFolder STREQUAL realDestination)
        set(onPath TRUE)
    endif()
endforeach()
if(NOT onPath AND realDestination STREQUAL "$ENV{HOME}/.local/bin")
    message(STATUS "${DESTINATION} is not on your PATH yet: Debian's ~/.profile adds it at your next login "
                   "(root's does not); until then run: export PATH=\"${DESTINATION}:$PATH\"")
elseif(NOT onPath)
    message(STATUS "${DESTINATION} is not on your PATH: run export PATH=\"${DESTINATION}:$PATH\"")
endif()
