#pragma once

// Qt's own texts (the standard buttons of boxes, the file dialogs) in Spanish, as the programs'
// own are, whatever the system's language. Once the application object is made.
void installQtSpanishTexts();
