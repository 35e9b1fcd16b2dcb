#include "TestSandbox.h"
#include "platform/ProcessEnd.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        const TestSandbox sandbox;
        // Window tests need the X server the test command starts; the rest run anywhere.
        if (std::getenv("DISPLAY") == nullptr) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // With the sandbox and the application gone; on Windows without the libraries' detach
    // handlers, which can hang for ever after a test (see endProcess).
    platform::endProcess(result);
}
