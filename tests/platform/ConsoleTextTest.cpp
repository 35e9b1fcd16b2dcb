#include "platform/ConsoleText.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/WideText.h"

#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// What a console program writes to a pipe, started as a program without a console of its own
// starts it: on a console of its own without a window.
std::string outputOf(std::wstring commandLine)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION created{};
    const DWORD flags = GetConsoleWindow() != nullptr ? 0 : CREATE_NO_WINDOW;
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                                        nullptr, nullptr, &startup, &created);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[512];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            output.append(buffer, read);
        }
        WaitForSingleObject(created.hProcess, INFINITE);
        CloseHandle(created.hThread);
        CloseHandle(created.hProcess);
    } else {
        ADD_FAILURE() << "cannot start " << platform::narrow(commandLine);
    }
    CloseHandle(readEnd);
    return output;
}

std::string asAnsiText(const std::string& bytes)
{
    const int size = static_cast<int>(bytes.size());
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), size)));
    return platform::narrow(text);
}

TEST(ConsoleText, ReadsWhatAConsoleProgramWroteInItsCodePage)
{
    const std::string text = "Estadísticas de ping: respuesta del señor Núñez";
    const std::string written = outputOf(L"cmd.exe /c echo " + platform::widen(text));
    // Where the console's code page is the ANSI one there is nothing to tell apart.
    ASSERT_NE(asAnsiText(written).rfind(text, 0), 0U) << "both code pages read alike";
    const std::string read = platform::consoleOutputToUtf8(written);
    EXPECT_EQ(read.rfind(text, 0), 0U) << read;
}
#endif

} // namespace
