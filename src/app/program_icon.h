#pragma once
#include <QIcon>

// The program's icon (a punched tape going to the machine), built into the program.
QIcon programIcon();
