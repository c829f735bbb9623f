# The Windows program: a windowed program (no console window when started
# from Explorer; devices/Platform.cpp borrows the console of a command
# prompt), the compiler's own libraries linked in, so only SDL's DLLs ship
# beside it, and a manifest that makes the narrow file calls take UTF-8, the
# encoding SDL hands the command line in.
set(ZEPHRA_WINDOWS_LINK_OPTIONS -static-libgcc -static-libstdc++
    -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic)
target_sources(zephra PRIVATE ${CMAKE_SOURCE_DIR}/windows/zephra.rc)
target_link_options(zephra PRIVATE ${ZEPHRA_WINDOWS_LINK_OPTIONS})
