# What every cross build for Linux with Debian's cross compilers shares; each
# target's toolchain file sets QM2TXT_TRIPLE, QM2TXT_PROCESSOR and QM2TXT_QEMU_NAME
# and includes this.  Where qemu's user mode is installed, the unit tests run
# under it, with the target's libraries from /usr/<triple>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QM2TXT_PROCESSOR})
set(CMAKE_CXX_COMPILER ${QM2TXT_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QM2TXT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(QM2TXT_QEMU ${QM2TXT_QEMU_NAME})
if(QM2TXT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QM2TXT_QEMU} -L /usr/${QM2TXT_TRIPLE})
endif()
