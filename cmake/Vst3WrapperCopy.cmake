# The VST3 plug-in compiles a mended copy of JUCE's VST3 wrapper (juce_VST3_Wrapper.cpp) instead of
# the original. JUCE 7.0.5's wrapper has a fault on Linux that later JUCE versions mend; this file,
# and the copy, go when the project moves to a JUCE that has the mend.
#
# The fault: every instance of the module shares one event handler, which keeps the run loop of
# each open window in a multiset and serves JUCE's descriptors (its message queue, the X
# connection) from the first one. A closing window erased every copy of its run loop, and a host
# may give all its windows one run loop (JUCE's own VST3 hosting does): with two windows open,
# closing one left the other with no run loop at all. JUCE's own message thread had stopped when
# the first window attached, so from then on no timer, repaint, click or queued message of the
# plug-in ran until a window opened again. A closing window now erases one copy only.
#
# Each edit replaces one piece of the original's text, which must occur there exactly once: when it
# does not (a JUCE upgrade changed the wrapper), configuring stops and names the edit that no longer
# fits, so that it is looked at again rather than silently lost. The list of edits follows the
# function that records one; the Windows build compiles the same copy (the edits so far touch code
# for Linux only).

set(tarvo_vst3_wrapper_edit_count 0)

# Records one edit: a name for messages, the original text and its replacement. The texts are taken
# whole (semicolons included), so they must not be split into list items on the way.
function(tarvo_vst3_wrapper_edit name original replacement)
    math(EXPR index "${tarvo_vst3_wrapper_edit_count} + 1")
    set(tarvo_vst3_wrapper_edit_${index}_name "${name}" PARENT_SCOPE)
    set(tarvo_vst3_wrapper_edit_${index}_original "${original}" PARENT_SCOPE)
    set(tarvo_vst3_wrapper_edit_${index}_replacement "${replacement}" PARENT_SCOPE)
    set(tarvo_vst3_wrapper_edit_count ${index} PARENT_SCOPE)
endfunction()

#===================================================================================================
# The edits, in the order they are applied.

tarvo_vst3_wrapper_edit("a closing window gives back its own copy of the host's run loop only"
    "refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });"
    "refreshAttachedEventLoop ([this, runLoop]
            {
                // TARVO Quelm (cmake/Vst3WrapperCopy.cmake): other windows may share this run loop.
                if (auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end())
                    hostRunLoops.erase (it);
            });")

# Where the host's run loop drives JUCE's messages, its turns and the moments the host's thread takes
# over JUCE's message thread and gives it back are what a host thread's call needs to know, so that
# it never waits without end for a message thread the host keeps waiting for it (read
# core/MessageThreadGate.h). JUCE 7.0.5 has no such hooks; later JUCE versions have none either.
tarvo_vst3_wrapper_edit("the wrapper reaches the gate of the plug-in's message-thread work"
    "#if JUCE_LINUX || JUCE_BSD
 #include \"juce_events/native/juce_linux_EventLoopInternal.h\""
    "#if JUCE_LINUX || JUCE_BSD
 #include \"core/MessageThreadGate.h\" // TARVO Quelm (cmake/Vst3WrapperCopy.cmake)
 #include \"core/MessageThreadHold.h\"
 #include \"juce_events/native/juce_linux_EventLoopInternal.h\"")

tarvo_vst3_wrapper_edit("each turn of the host's run loop serves JUCE's messages inside the gate"
    "        updateCurrentMessageThread();
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);"
    "        updateCurrentMessageThread();
        const ::MessageThreadGate::LoopTurn turn; // TARVO Quelm (cmake/Vst3WrapperCopy.cmake)
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);")

tarvo_vst3_wrapper_edit("the host's thread takes over JUCE's message thread"
    "[] { MessageManager::getInstance()->setCurrentThreadAsMessageThread(); });"
    "[]
                                                       {
                                                           MessageManager::getInstance()->setCurrentThreadAsMessageThread();
                                                           // TARVO Quelm (cmake/Vst3WrapperCopy.cmake)
                                                           ::MessageThreadGate::hostLoopBegan();
                                                       });")

tarvo_vst3_wrapper_edit("JUCE's own message thread takes the messages back"
    "[this]() { messageThread->start(); });"
    "[this]()
                                                       {
                                                           // TARVO Quelm (cmake/Vst3WrapperCopy.cmake)
                                                           ::MessageThreadGate::hostLoopEnded();
                                                           messageThread->start();
                                                       });")

# The editor reads what a host thread's call may be changing as it is built; the hold that keeps
# such calls away must come before the editor lock JUCE takes around building it (a turn of the
# loop that deletes an editor takes the two in that order).
tarvo_vst3_wrapper_edit("the editor is built with host threads' calls kept away, before JUCE's editor lock"
    "                const MessageManagerLock mmLock;
               #endif

                component.reset (new ContentWrapperComponent (*this));"
    "                const MessageManagerLock mmLock;
                const ::MessageThreadHold editorHold; // TARVO Quelm (cmake/Vst3WrapperCopy.cmake)
               #endif

                component.reset (new ContentWrapperComponent (*this));")

#===================================================================================================

# Applies every recorded edit to the text in content_var, stopping the configuration unless each
# original occurs exactly once.
function(tarvo_apply_vst3_wrapper_edits content_var source_name)
    set(content "${${content_var}}")
    foreach(index RANGE 1 ${tarvo_vst3_wrapper_edit_count})
        set(name "${tarvo_vst3_wrapper_edit_${index}_name}")
        set(original "${tarvo_vst3_wrapper_edit_${index}_original}")
        set(replacement "${tarvo_vst3_wrapper_edit_${index}_replacement}")

        # Occurrences are counted without regular expressions: the texts are C++, full of brackets.
        string(REPLACE "${original}" "" without "${content}")
        string(LENGTH "${content}" length)
        string(LENGTH "${without}" length_without)
        string(LENGTH "${original}" original_length)
        math(EXPR occurrences "(${length} - ${length_without}) / ${original_length}")
        if(NOT occurrences EQUAL 1)
            message(FATAL_ERROR
                "cmake/Vst3WrapperCopy.cmake: the edit \"${name}\" expects its text exactly once in "
                "${source_name}, which has it ${occurrences} times. This JUCE (${JUCE_VERSION}) is not "
                "the one the edit was made for: drop the edit if this JUCE has the mend, else make it "
                "fit again. The text:\n${original}")
        endif()
        string(REPLACE "${original}" "${replacement}" content "${content}")
    endforeach()
    set(${content_var} "${content}" PARENT_SCOPE)
endfunction()

# Writes the mended copy into the build folder and has the plug-in's VST3 target compile it in place
# of the original. The copy's "../utility/..." includes resolve through the original's folder.
function(tarvo_use_mended_vst3_wrapper plugin_target)
    set(client_library juce_audio_plugin_client_VST3)
    get_target_property(client_sources ${client_library} INTERFACE_SOURCES)
    set(client_source ${client_sources})
    list(FILTER client_source INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH client_source found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "cmake/Vst3WrapperCopy.cmake: ${client_library} no longer carries one "
                            "juce_audio_plugin_client_VST3.cpp among its sources: ${client_sources}")
    endif()
    get_filename_component(wrapper_folder "${client_source}" DIRECTORY)
    set(wrapper_folder "${wrapper_folder}/VST3")
    set(original "${wrapper_folder}/juce_VST3_Wrapper.cpp")

    file(READ "${original}" wrapper)
    # The edits' texts have plain line ends, whatever the original's are.
    string(REPLACE "\r\n" "\n" wrapper "${wrapper}")
    tarvo_apply_vst3_wrapper_edits(wrapper "${original}")

    # Written only when it changes, so that configuring again does not rebuild the module.
    set(copy "${CMAKE_BINARY_DIR}/vst3-wrapper/juce_VST3_Wrapper.cpp")
    file(WRITE "${copy}.new" "${wrapper}")
    file(COPY_FILE "${copy}.new" "${copy}" ONLY_IF_DIFFERENT)
    file(REMOVE "${copy}.new")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    list(REMOVE_ITEM client_sources "${client_source}")
    set_property(TARGET ${client_library} PROPERTY INTERFACE_SOURCES "${client_sources}")
    target_sources(${plugin_target}_VST3 PRIVATE "${copy}")
    target_include_directories(${plugin_target}_VST3 PRIVATE "${wrapper_folder}")
endfunction()
