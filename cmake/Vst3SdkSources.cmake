# The VST3 SDK's sources that a host needs (scripts/setup.sh unpacks Debian's
# vst3sdk sources into VST3SDK_SOURCE_DIR): the base classes, the interfaces,
# and the hosting helpers with the module loader and thread checker of the
# system built for. Steinberg's validator is built on them, and on Windows,
# where Debian ships no SDK libraries, so is our VST3 host library.
# Sets VST3SDK_HOSTING_SOURCES.
set(VST3SDK_SOURCE_DIR "/usr/src/vst3sdk" CACHE PATH "VST3 SDK sources (base, pluginterfaces, public.sdk)")
if(NOT EXISTS "${VST3SDK_SOURCE_DIR}/public.sdk/source/vst/hosting/module.cpp")
    message(FATAL_ERROR "No VST3 SDK sources at VST3SDK_SOURCE_DIR=${VST3SDK_SOURCE_DIR}: run scripts/setup.sh "
                        "(it unpacks Debian's vst3sdk sources there) or point VST3SDK_SOURCE_DIR at them.")
endif()
if(WIN32)
    set(sdk_platform win32)
else()
    set(sdk_platform linux)
endif()
set(sdk "${VST3SDK_SOURCE_DIR}")
set(VST3SDK_HOSTING_SOURCES
    # base
    ${sdk}/base/source/baseiids.cpp
    ${sdk}/base/source/fbuffer.cpp
    ${sdk}/base/source/fdebug.cpp
    ${sdk}/base/source/fobject.cpp
    ${sdk}/base/source/fstreamer.cpp
    ${sdk}/base/source/fstring.cpp
    ${sdk}/base/source/updatehandler.cpp
    ${sdk}/base/thread/source/fcondition.cpp
    ${sdk}/base/thread/source/flock.cpp
    # pluginterfaces
    ${sdk}/pluginterfaces/base/conststringtable.cpp
    ${sdk}/pluginterfaces/base/coreiids.cpp
    ${sdk}/pluginterfaces/base/funknown.cpp
    ${sdk}/pluginterfaces/base/ustring.cpp
    # the SDK's common and hosting helpers
    ${sdk}/public.sdk/source/common/commoniids.cpp
    ${sdk}/public.sdk/source/common/memorystream.cpp
    ${sdk}/public.sdk/source/common/threadchecker_${sdk_platform}.cpp
    ${sdk}/public.sdk/source/vst/hosting/connectionproxy.cpp
    ${sdk}/public.sdk/source/vst/hosting/eventlist.cpp
    ${sdk}/public.sdk/source/vst/hosting/hostclasses.cpp
    ${sdk}/public.sdk/source/vst/hosting/module.cpp
    ${sdk}/public.sdk/source/vst/hosting/module_${sdk_platform}.cpp
    ${sdk}/public.sdk/source/vst/hosting/parameterchanges.cpp
    ${sdk}/public.sdk/source/vst/hosting/pluginterfacesupport.cpp
    ${sdk}/public.sdk/source/vst/hosting/processdata.cpp
    ${sdk}/public.sdk/source/vst/utility/stringconvert.cpp
    ${sdk}/public.sdk/source/vst/vstinitiids.cpp)
