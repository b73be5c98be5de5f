# Cross-compiles qm2txt for 64-bit ARM Linux (a Raspberry Pi on a 64-bit
# system, ARM laptops and servers) with Debian's g++-aarch64-linux-gnu.
# Configure with -DQM2TXT_STATIC=ON for the static program and its .tar.gz.
set(QM2TXT_TRIPLE aarch64-linux-gnu)
set(QM2TXT_PROCESSOR aarch64)
set(QM2TXT_QEMU_NAME qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
