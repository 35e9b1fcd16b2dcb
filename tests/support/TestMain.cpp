#include "TestSandbox.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const TestSandbox sandbox;
    return RUN_ALL_TESTS();
}
