# Cross-compiles qm2txt for 64-bit IBM Z Linux, a big-endian target, with
# Debian's g++-s390x-linux-gnu.
# Configure with -DQM2TXT_STATIC=ON for the static program and its .tar.gz.
set(QM2TXT_TRIPLE s390x-linux-gnu)
set(QM2TXT_PROCESSOR s390x)
set(QM2TXT_QEMU_NAME qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
