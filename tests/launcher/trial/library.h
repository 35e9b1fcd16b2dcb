#pragma once

#if defined(_WIN32)
#if defined(VOLTARI_TRIAL_LIBRARY_BUILD)
#define VOLTARI_TRIAL_EXPORT __declspec(dllexport)
#else
#define VOLTARI_TRIAL_EXPORT __declspec(dllimport)
#endif
#else
#define VOLTARI_TRIAL_EXPORT __attribute__((visibility("default")))
#endif

// A library that only the program beside it needs.
VOLTARI_TRIAL_EXPORT int trialLibraryAnswer();
