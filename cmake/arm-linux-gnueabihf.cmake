# Cross-compiles qm2txt for 32-bit ARM Linux with hardware floating point
# (Debian's armhf, a Raspberry Pi on a 32-bit system) with Debian's
# g++-arm-linux-gnueabihf.
# Configure with -DQM2TXT_STATIC=ON for the static program and its .tar.gz.
set(QM2TXT_TRIPLE arm-linux-gnueabihf)
set(QM2TXT_PROCESSOR armhf)
set(QM2TXT_QEMU_NAME qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
