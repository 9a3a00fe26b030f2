# Copies DPF from DPF_DIR into the build tree and applies the project's patch
# series (patches/dpf/*.patch, in name order) to that copy. DPF_DIR itself is
# never written. The copy is made again whenever DPF_DIR, the series or the
# choice of patches changes.
#
# A patch that does not apply stops configuration, unless it is already in
# that DPF (it applies in reverse) or it is named in HOLLOWTAP_DPF_SKIP_PATCHES,
# which is for a newer DPF that a test shows already behaves.
#
# Sets DPF_PATCHED_DIR to the copy.

set(HOLLOWTAP_DPF_PATCHES ON CACHE BOOL "Apply the project's patch series to DPF (OFF builds DPF as it comes)")
set(HOLLOWTAP_DPF_SKIP_PATCHES "" CACHE STRING "Patch file names of the series not to apply (a newer DPF already behaves)")

function(hollowtap_prepare_dpf source_dir out_var)
    find_program(PATCH_PROGRAM patch REQUIRED)
    file(GLOB series LIST_DIRECTORIES false "${CMAKE_SOURCE_DIR}/patches/dpf/*.patch")
    list(SORT series)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${series} "${CMAKE_SOURCE_DIR}/patches/dpf")

    set(fingerprint "${source_dir}|${HOLLOWTAP_DPF_PATCHES}|${HOLLOWTAP_DPF_SKIP_PATCHES}")
    foreach(p IN LISTS series)
        file(SHA256 "${p}" sum)
        string(APPEND fingerprint "|${p}:${sum}")
    endforeach()

    set(copy "${CMAKE_BINARY_DIR}/dpf-patched")
    set(stamp "${copy}.stamp")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
        if(previous STREQUAL fingerprint)
            set(${out_var} "${copy}" PARENT_SCOPE)
            return()
        endif()
    endif()

    file(REMOVE_RECURSE "${copy}" "${stamp}")
    file(COPY "${source_dir}/" DESTINATION "${copy}")
    # Debian installs DPF read-only; the copy must be patchable.
    execute_process(COMMAND chmod -R u+w "${copy}")

    if(HOLLOWTAP_DPF_PATCHES)
        foreach(p IN LISTS series)
            get_filename_component(name "${p}" NAME)
            if(name IN_LIST HOLLOWTAP_DPF_SKIP_PATCHES)
                message(STATUS "DPF patch ${name}: skipped (HOLLOWTAP_DPF_SKIP_PATCHES)")
                continue()
            endif()
            execute_process(COMMAND "${PATCH_PROGRAM}" -p1 --forward --batch --dry-run --silent -i "${p}"
                            WORKING_DIRECTORY "${copy}" RESULT_VARIABLE fits OUTPUT_QUIET ERROR_QUIET)
            if(fits EQUAL 0)
                execute_process(COMMAND "${PATCH_PROGRAM}" -p1 --forward --batch --silent
                                        --no-backup-if-mismatch -i "${p}"
                                WORKING_DIRECTORY "${copy}" RESULT_VARIABLE applied)
                if(NOT applied EQUAL 0)
                    message(FATAL_ERROR "DPF patch ${name} failed to apply to ${source_dir}.")
                endif()
                message(STATUS "DPF patch ${name}: applied")
                continue()
            endif()
            execute_process(COMMAND "${PATCH_PROGRAM}" -p1 -R --batch --dry-run --silent -i "${p}"
                            WORKING_DIRECTORY "${copy}" RESULT_VARIABLE contained OUTPUT_QUIET ERROR_QUIET)
            if(contained EQUAL 0)
                message(STATUS "DPF patch ${name}: already in this DPF")
                continue()
            endif()
            message(FATAL_ERROR
                "DPF patch ${name} does not apply to the DPF at ${source_dir}. Refresh it against "
                "this DPF (patches/dpf/README.md says how), or, if the host tests show this DPF "
                "already behaves, configure with -DHOLLOWTAP_DPF_SKIP_PATCHES=${name}.")
        endforeach()
    else()
        message(STATUS "DPF patch series not applied (HOLLOWTAP_DPF_PATCHES=OFF)")
    endif()

    file(WRITE "${stamp}" "${fingerprint}")
    set(${out_var} "${copy}" PARENT_SCOPE)
endfunction()
