#pragma once
class QCoreApplication;

// Loads Qt's own Japanese texts (file, font and colour dialogs, standard buttons) into the
// application, so that no dialog of the program speaks English. False when they are not installed
// (the dialogs then stay in English).
bool installQtJapanese(QCoreApplication& app);
