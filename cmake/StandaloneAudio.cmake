# The JACK standalone's own audio for when no JACK server runs: RtAudio 6,
# compiled from its sources (trixie's, which scripts/setup.sh unpacks in
# /usr/src/rtaudio) with the PulseAudio and ALSA back-ends whose development
# files are found. DPF's own guess (whatever pkg-config happens to find, with
# RtAudio headers it does not supply) is switched off in plugin/, so this is
# the only place that decides.
#
# HOLLOWTAP_NATIVE_AUDIO:
#   auto  each back-end whose development files are found; JACK only when
#         none is, or when the RtAudio sources are missing
#   ON    PulseAudio and ALSA both, or configuration stops and says what is missing
#   OFF   JACK only
#
# Sets HOLLOWTAP_NATIVE_AUDIO_BACKENDS (a list: "PulseAudio", "ALSA", or empty)
# and, when it is not empty, the static library hollowtap_rtaudio.

set(HOLLOWTAP_NATIVE_AUDIO "auto" CACHE STRING
    "The standalone's ALSA and PulseAudio back-ends for when no JACK server runs: auto, ON or OFF")
set_property(CACHE HOLLOWTAP_NATIVE_AUDIO PROPERTY STRINGS auto ON OFF)
set(HOLLOWTAP_RTAUDIO_DIR "/usr/src/rtaudio" CACHE PATH "Sources of RtAudio 6 (RtAudio.cpp and RtAudio.h)")

function(hollowtap_find_rtaudio_sources out_var)
    set(${out_var} FALSE PARENT_SCOPE)
    if(EXISTS "${HOLLOWTAP_RTAUDIO_DIR}/RtAudio.cpp" AND EXISTS "${HOLLOWTAP_RTAUDIO_DIR}/RtAudio.h")
        file(STRINGS "${HOLLOWTAP_RTAUDIO_DIR}/RtAudio.h" major REGEX "^#define RTAUDIO_VERSION_MAJOR[ \t]+6$")
        if(major)
            set(${out_var} TRUE PARENT_SCOPE)
        endif()
    endif()
endfunction()

set(HOLLOWTAP_NATIVE_AUDIO_BACKENDS "")
string(TOLOWER "${HOLLOWTAP_NATIVE_AUDIO}" _wanted)
if(_wanted MATCHES "^(1|on|yes|true|y)$")
    set(_wanted "on")
elseif(_wanted MATCHES "^(0|off|no|false|n)$")
    set(_wanted "off")
elseif(NOT _wanted STREQUAL "auto")
    message(FATAL_ERROR "HOLLOWTAP_NATIVE_AUDIO must be auto, ON or OFF, not \"${HOLLOWTAP_NATIVE_AUDIO}\".")
endif()

if(NOT _wanted STREQUAL "off")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(HOLLOWTAP_PULSEAUDIO QUIET IMPORTED_TARGET libpulse-simple libpulse)
    pkg_check_modules(HOLLOWTAP_ALSA QUIET IMPORTED_TARGET alsa)
    hollowtap_find_rtaudio_sources(_have_rtaudio)

    set(_missing "")
    if(NOT _have_rtaudio)
        list(APPEND _missing "the RtAudio 6 sources in HOLLOWTAP_RTAUDIO_DIR=${HOLLOWTAP_RTAUDIO_DIR} (scripts/setup.sh)")
    endif()
    if(NOT HOLLOWTAP_PULSEAUDIO_FOUND)
        list(APPEND _missing "PulseAudio's development files (libpulse-dev)")
    endif()
    if(NOT HOLLOWTAP_ALSA_FOUND)
        list(APPEND _missing "ALSA's development files (libasound2-dev)")
    endif()
    if(_wanted STREQUAL "on" AND _missing)
        list(JOIN _missing ", " _missing_text)
        message(FATAL_ERROR "HOLLOWTAP_NATIVE_AUDIO=ON, but this machine lacks ${_missing_text}.")
    endif()

    if(_have_rtaudio)
        if(HOLLOWTAP_PULSEAUDIO_FOUND)
            list(APPEND HOLLOWTAP_NATIVE_AUDIO_BACKENDS "PulseAudio")
        endif()
        if(HOLLOWTAP_ALSA_FOUND)
            list(APPEND HOLLOWTAP_NATIVE_AUDIO_BACKENDS "ALSA")
        endif()
    endif()
endif()

if(HOLLOWTAP_NATIVE_AUDIO_BACKENDS)
    find_package(Threads REQUIRED)
    add_library(hollowtap_rtaudio STATIC "${HOLLOWTAP_RTAUDIO_DIR}/RtAudio.cpp")
    # Not our code: its warnings stay out of ours.
    target_compile_options(hollowtap_rtaudio PRIVATE -w)
    target_link_libraries(hollowtap_rtaudio PUBLIC Threads::Threads)
    if("PulseAudio" IN_LIST HOLLOWTAP_NATIVE_AUDIO_BACKENDS)
        target_compile_definitions(hollowtap_rtaudio PRIVATE __LINUX_PULSE__)
        target_link_libraries(hollowtap_rtaudio PUBLIC PkgConfig::HOLLOWTAP_PULSEAUDIO)
    endif()
    if("ALSA" IN_LIST HOLLOWTAP_NATIVE_AUDIO_BACKENDS)
        target_compile_definitions(hollowtap_rtaudio PRIVATE __LINUX_ALSA__)
        target_link_libraries(hollowtap_rtaudio PUBLIC PkgConfig::HOLLOWTAP_ALSA)
    endif()

    # Debian's DPF includes <rtaudio/RtAudio.h> and <rtmidi/RtMidi.h>. The
    # standalone takes no MIDI of its own, so RtMidi's header (DPF's copy)
    # only has to be there; nothing of RtMidi is compiled or linked.
    set(_include "${CMAKE_BINARY_DIR}/rtaudio-include")
    configure_file("${HOLLOWTAP_RTAUDIO_DIR}/RtAudio.h" "${_include}/rtaudio/RtAudio.h" COPYONLY)
    configure_file("${DPF_PATCHED_DIR}/distrho/src/jackbridge/rtmidi/RtMidi.h" "${_include}/rtmidi/RtMidi.h" COPYONLY)
    target_include_directories(hollowtap_rtaudio SYSTEM PUBLIC "${_include}")

    list(JOIN HOLLOWTAP_NATIVE_AUDIO_BACKENDS ", " _backends_text)
    message(STATUS "hollowtap-jack plays through JACK, or without a JACK server through ${_backends_text} "
                   "(RtAudio from ${HOLLOWTAP_RTAUDIO_DIR}; HOLLOWTAP_NATIVE_AUDIO=${HOLLOWTAP_NATIVE_AUDIO})")
elseif(_wanted STREQUAL "off")
    message(STATUS "hollowtap-jack plays through JACK only (HOLLOWTAP_NATIVE_AUDIO=OFF)")
else()
    list(JOIN _missing ", " _missing_text)
    message(STATUS "hollowtap-jack plays through JACK only: missing ${_missing_text} (HOLLOWTAP_NATIVE_AUDIO=auto)")
endif()
