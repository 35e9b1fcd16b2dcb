// An updater that needs a library of its own beside it: without the library the system does not
// start it; with it, it answers the trial start with what the library answers (0).
#include "library.h"

#include <cstring>

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--trial-start") == 0) {
        return trialLibraryAnswer();
    }
    return 100;
}
