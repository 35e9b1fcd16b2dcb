/*
 * Supplies the trial updater's exit code from a separately loaded library.
 */
#include "library.h"

int trialLibraryAnswer()
{
    // The renewal test expects this code to pass the trial.
    return 0;
}
