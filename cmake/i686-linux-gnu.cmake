# Cross-compiles qm2txt for 32-bit x86 Linux with Debian's g++-i686-linux-gnu.
# Configure with -DQM2TXT_STATIC=ON for the static program and its .tar.gz.
set(QM2TXT_TRIPLE i686-linux-gnu)
set(QM2TXT_PROCESSOR i686)
set(QM2TXT_QEMU_NAME qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
