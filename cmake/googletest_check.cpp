/* Links against GoogleTest; the build only asks whether this links. */
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    return 0;
}
