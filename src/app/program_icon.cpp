#include "app/program_icon.h"

#include <QString>

QIcon programIcon() {
  // The resources live in a static library: without this the linker may leave them out.
  Q_INIT_RESOURCE(tesvo);
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/tesvov3_%1.png").arg(size), QSize(size, size));
  return icon;
}
