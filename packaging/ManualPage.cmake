# Writes one manual page with lowdown (cmake -P script). NAME, VERSION, HEAD
# (empty when BODY is a whole manual page), BODY, LOWDOWN, OUTPUT.
file(READ "${BODY}" body)
# A guide's pictures have no place in a manual page, nor its title under a head.
string(REGEX REPLACE "\n!\\[[^\n]*\n" "\n" body "${body}")
set(head "")
if(HEAD)
    file(READ "${HEAD}" head)
    string(REGEX REPLACE "^# [^\n]*\n" "" body "${body}")
endif()
string(TOUPPER "${NAME}" title)
file(WRITE "${OUTPUT}.md" "title: ${title}\nsection: 1\nsource: Tavelin Hollowtap ${VERSION}\n\n${head}${body}")
execute_process(COMMAND "${LOWDOWN}" -s -Tman -o "${OUTPUT}" "${OUTPUT}.md" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "lowdown could not write ${OUTPUT}")
endif()
file(REMOVE "${OUTPUT}.md")
