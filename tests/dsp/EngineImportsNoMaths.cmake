# Fails when the engine's objects (the portable and the AVX2 build of the
# signal path alike) call a function of the C maths library: the library's
# results differ by an ulp between systems, and the engine must give the same
# bits everywhere. The maths library's own list of exports names them.
# Usage: cmake -DNM=<nm> -DLIBM=<libm.so> -DENGINE=<the engine's archive> -P <this file>
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${NM}" -D --defined-only --format=just-symbols "${LIBM}"
                OUTPUT_VARIABLE exports RESULT_VARIABLE failed)
if(failed OR NOT exports)
    message(FATAL_ERROR "${NM} could not list the functions of ${LIBM}")
endif()
string(REGEX REPLACE "@[^\n]*" "" exports "${exports}")
string(REPLACE "\n" ";" exports "${exports}")

execute_process(COMMAND "${NM}" --undefined-only --format=just-symbols "${ENGINE}"
                OUTPUT_VARIABLE imports RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${NM} could not read ${ENGINE}")
endif()
string(REPLACE "\n" ";" imports "${imports}")
list(REMOVE_DUPLICATES imports)
set(maths_imports "")
foreach(symbol IN LISTS imports)
    if(NOT "${symbol}" STREQUAL "" AND "${symbol}" IN_LIST exports)
        list(APPEND maths_imports "${symbol}")
    endif()
endforeach()
list(LENGTH imports count)
if(maths_imports)
    message(FATAL_ERROR "${ENGINE} calls the C maths library: ${maths_imports}")
endif()
message(STATUS "${ENGINE}: none of ${count} imported symbols is a function of ${LIBM}")
