#pragma once

namespace platform {

// The programs are windowed programs on Windows, so no console opens behind their windows. Run
// unattended from a console (a prefetch, a support bundle), their output belongs in the console
// that started them: this attaches the standard output and error to the parent's console when
// they lead nowhere. Output already redirected to a file or pipe stays where it goes. Elsewhere
// a program keeps the terminal it was given; nothing to do.
void useParentConsole();

} // namespace platform
