# Fails when an object of the AVX2 build of the signal path defines a symbol
# outside its own namespace: a function both builds define (an inline helper
# left out of line, a template) could be linked into code that runs on every
# processor. Usage: cmake -DNM=<nm> -DOBJECTS=<object;...> -P <this file>
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND "${NM}" --defined-only --extern-only --demangle "${object}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${NM} could not read ${object}")
    endif()
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(line IN LISTS symbols)
        if(line AND NOT line MATCHES "^[0-9a-f]+ [A-Za-z] tavelin::avx2::")
            message(SEND_ERROR "${object} shares: ${line}")
        endif()
    endforeach()
endforeach()
