# Settings for the 64-bit Windows build (mingw-w64 on Debian). Included before any target exists,
# so that the compile and link options reach every target.

# JUCE's CMake package is the build machine's; the find root of the cross toolchain hides it.
if(NOT EXISTS "${JUCE_DIR}/JUCEConfig.cmake")
    file(GLOB tarvo_juce_dirs "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-*" "/usr/lib/*/cmake/JUCE-*")
    list(GET tarvo_juce_dirs 0 tarvo_juce_dir)
    set(JUCE_DIR "${tarvo_juce_dir}" CACHE PATH "Folder of JUCE's CMake package" FORCE)
endif()

# Static copies of zlib, libpng and libjpeg, built once per build folder.
set(TARVO_WINDOWS_THIRD_PARTY "${CMAKE_BINARY_DIR}/third-party" CACHE PATH
    "Prefix holding the static Windows builds of zlib, libpng and libjpeg")
execute_process(
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tools/windows-third-party.sh" "${TARVO_WINDOWS_THIRD_PARTY}"
    RESULT_VARIABLE tarvo_third_party_result)
if(NOT tarvo_third_party_result EQUAL 0)
    message(FATAL_ERROR "Building the Windows copies of zlib, libpng and libjpeg failed")
endif()

# JUCE's module sources make objects with more sections than the default COFF format holds.
add_compile_options(-Wa,-mbig-obj)

# libstdc++, libgcc and winpthread go into each binary: the plug-ins import nothing but Windows'
# own DLLs, and the tests run under Wine without the compiler's DLLs beside them.
add_link_options(-static)
# Shipped binaries carry no symbol tables.
add_link_options($<$<CONFIG:Release>:-s>)

function(tarvo_use_windows_third_party target)
    target_include_directories(${target} SYSTEM PUBLIC "${TARVO_WINDOWS_THIRD_PARTY}/include")
    # JUCE's modules ask for "z" by name.
    target_link_directories(${target} PUBLIC "${TARVO_WINDOWS_THIRD_PARTY}/lib")
    target_link_libraries(${target} PUBLIC
        "${TARVO_WINDOWS_THIRD_PARTY}/lib/libpng16.a"
        "${TARVO_WINDOWS_THIRD_PARTY}/lib/libjpeg.a"
        "${TARVO_WINDOWS_THIRD_PARTY}/lib/libz.a")
    # mingw has neither DirectWrite nor Direct2D headers that JUCE accepts: fonts come through GDI.
    target_compile_definitions(${target} PUBLIC JUCE_USE_DIRECTWRITE=0 JUCE_DIRECT2D=0)
endfunction()
