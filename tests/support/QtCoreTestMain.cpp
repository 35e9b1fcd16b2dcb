#include "TestSandbox.h"
#include "platform/ProcessEnd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        const TestSandbox sandbox;
        QCoreApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // With the sandbox and the application gone; on Windows without the libraries' detach
    // handlers, which can hang for ever after a test (see endProcess).
    platform::endProcess(result);
}
