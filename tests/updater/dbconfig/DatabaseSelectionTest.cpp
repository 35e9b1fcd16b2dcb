/*
 * Checks which TNS files count as belonging to the user. The table tests the pure path comparison
 * of isInsideFolder, where the path style is an argument, so Windows and Posix rules are both
 * covered on any platform. The last test then checks isInsideProfile, which compares with the real
 * folders of the running user, here those of the sandbox.
 */
#include "dbconfig/DatabaseSelection.h"

#include "TestSandbox.h"
#include "tns/DefaultTnsFile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using Style = TDatabaseSelection::PathStyle;

// One question to isInsideFolder: is `path` below `folder` under the rules of `style`. The name
// becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct InsideCase {
    const char* name;
    Style style;
    QString path;
    QString folder;
    bool inside;
};

class FolderContainment : public testing::TestWithParam<InsideCase> {};

// Compares text alone, so the paths in the table need not exist. The match has to be made on whole
// path parts: a plain prefix test would take C:\Users\anabel for a folder below C:\Users\ana.
TEST_P(FolderContainment, AcceptsOnlyPathsBelowTheFolder)
{
    EXPECT_EQ(
        TDatabaseSelection::isInsideFolder(GetParam().path, GetParam().folder, GetParam().style),
        GetParam().inside);
}

// Starts with a separator, so it is appended to folders written without one at the end.
const QString tnsBelowRoaming = QStringLiteral(R"(\Imbriq S.A.\Oracle\TNSNAMES.ORA)");

// Dot parts are resolved before comparing: C:\Users\ana\..\bob becomes C:\Users\bob and is
// outside, while C:\..\Users\ana cannot climb above the drive and stays inside. Windows rules
// ignore letter case and accept both slashes, but the two leading backslashes of a share count, so
// \server\share is not \\server\share. Under Posix rules case matters and a backslash is an
// ordinary character, which makes ana\TNSNAMES.ORA a single name directly in /home. An empty
// folder contains nothing, whereas a root contains everything below it.
INSTANTIATE_TEST_SUITE_P(
    Paths, FolderContainment,
    testing::Values(
        InsideCase{"WindowsBelowProfile", Style::Windows,
                   QStringLiteral(R"(C:\Users\ana\AppData\Roaming)") + tnsBelowRoaming,
                   QStringLiteral(R"(C:\Users\ana)"), true},
        InsideCase{"WindowsOtherLetterCase", Style::Windows,
                   QStringLiteral(R"(c:\USERS\Ana\tnsnames.ora)"),
                   QStringLiteral(R"(C:\Users\ana)"), true},
        InsideCase{"WindowsForwardSlashes", Style::Windows,
                   QStringLiteral("C:/Users/ana/Oracle/TNSNAMES.ORA"),
                   QStringLiteral(R"(C:\Users\ana)"), true},
        InsideCase{"WindowsFolderWithSeparator", Style::Windows,
                   QStringLiteral(R"(C:\Users\ana\TNSNAMES.ORA)"),
                   QStringLiteral(R"(C:\Users\ana\)"), true},
        InsideCase{"WindowsDriveRoot", Style::Windows, QStringLiteral(R"(D:\Oracle\TNSNAMES.ORA)"),
                   QStringLiteral(R"(D:\)"), true},
        InsideCase{"WindowsLongerNameAlike", Style::Windows,
                   QStringLiteral(R"(C:\Users\anabel\TNSNAMES.ORA)"),
                   QStringLiteral(R"(C:\Users\ana)"), false},
        InsideCase{"WindowsProfileTextInsideAnotherPath", Style::Windows,
                   QStringLiteral(R"(D:\x\C:\Users\ana\TNSNAMES.ORA)"),
                   QStringLiteral(R"(C:\Users\ana)"), false},
        InsideCase{"WindowsClimbsOut", Style::Windows,
                   QStringLiteral(R"(C:\Users\ana\..\bob\TNSNAMES.ORA)"),
                   QStringLiteral(R"(C:\Users\ana)"), false},
        InsideCase{"WindowsOtherDrive", Style::Windows,
                   QStringLiteral(R"(D:\Users\ana\TNSNAMES.ORA)"),
                   QStringLiteral(R"(C:\Users\ana)"), false},
        InsideCase{"RedirectedRoamingShare", Style::Windows,
                   QStringLiteral(R"(\\server\share\ana\AppData\Roaming)") + tnsBelowRoaming,
                   QStringLiteral(R"(\\SERVER\Share\ana\AppData\Roaming)"), true},
        InsideCase{"RedirectedShareOfAnotherUser", Style::Windows,
                   QStringLiteral(R"(\\server\share\anabel\AppData\Roaming)") + tnsBelowRoaming,
                   QStringLiteral(R"(\\server\share\ana)"), false},
        InsideCase{"ShareNameAsALocalFolder", Style::Windows,
                   QStringLiteral(R"(\server\share\ana\TNSNAMES.ORA)"),
                   QStringLiteral(R"(\\server\share\ana)"), false},
        InsideCase{"WindowsClimbsNoHigherThanTheDrive", Style::Windows,
                   QStringLiteral(R"(C:\..\Users\ana\.\TNSNAMES.ORA)"),
                   QStringLiteral(R"(C:\Users\ana)"), true},
        InsideCase{"EmptyFolderHoldsNothing", Style::Windows, QStringLiteral(R"(C:\TNSNAMES.ORA)"),
                   QString(), false},
        InsideCase{"PosixBelowHome", Style::Posix,
                   QStringLiteral("/home/ana/.local/share/Imbriq S.A./Oracle/TNSNAMES.ORA"),
                   QStringLiteral("/home/ana"), true},
        InsideCase{"PosixDoubledSeparators", Style::Posix,
                   QStringLiteral("/home/ana//Oracle/TNSNAMES.ORA"), QStringLiteral("/home/ana/"),
                   true},
        InsideCase{"PosixLetterCaseCounts", Style::Posix, QStringLiteral("/home/Ana/TNSNAMES.ORA"),
                   QStringLiteral("/home/ana"), false},
        InsideCase{"PosixLongerNameAlike", Style::Posix,
                   QStringLiteral("/home/anabel/TNSNAMES.ORA"), QStringLiteral("/home/ana"), false},
        InsideCase{"PosixHomeTextInsideAnotherPath", Style::Posix,
                   QStringLiteral("/srv/copy/home/ana/TNSNAMES.ORA"), QStringLiteral("/home/ana"),
                   false},
        InsideCase{"PosixClimbsOut", Style::Posix, QStringLiteral("/home/ana/../bob/TNSNAMES.ORA"),
                   QStringLiteral("/home/ana"), false},
        InsideCase{"PosixRootHoldsEverything", Style::Posix,
                   QStringLiteral("/home/ana/TNSNAMES.ORA"), QStringLiteral("/"), true},
        InsideCase{"PosixBackslashIsPartOfAName", Style::Posix,
                   QStringLiteral(R"(/home/ana\TNSNAMES.ORA)"), QStringLiteral("/home/ana"),
                   false}),
    [](const testing::TestParamInfo<InsideCase>& info) { return info.param.name; });

// Builds the path of a TNS file below one of the sandbox's top folders, with the platform's
// separators. It makes text only and creates no file.
QString sandboxPath(const char* folder)
{
    return QDir::toNativeSeparators(
        QString::fromStdString((TestSandbox::root() / folder).string()) +
        QStringLiteral("/Oracle/TNSNAMES.ORA"));
}

// The sandbox keeps the application data beside the profile, not in it, as folder redirection
// does on a terminal server.
TEST(DatabaseSelection, TnsFilesInTheUsersDataFoldersCountAsTheUsers)
{
    EXPECT_TRUE(TDatabaseSelection::isInsideProfile(defaultTnsFileName()));
    EXPECT_TRUE(TDatabaseSelection::isInsideProfile(sandboxPath("home")));
    // "data" lies next to "home", so this passes only if the data folder is accepted in its own
    // right and not as a part of the profile.
    EXPECT_TRUE(TDatabaseSelection::isInsideProfile(sandboxPath("data")));
#ifdef _WIN32
    // The separate local data folder is checked on Windows alone.
    EXPECT_TRUE(TDatabaseSelection::isInsideProfile(sandboxPath("local-data")));
#endif
    // A sibling under the same sandbox root must be refused, which shows that the accepted folders
    // are matched one by one and not through their common parent.
    EXPECT_FALSE(TDatabaseSelection::isInsideProfile(sandboxPath("tmp")));
}

} // namespace
