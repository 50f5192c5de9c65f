#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("TesvoV3");
  QMainWindow w;
  w.setWindowTitle("TesvoV3");
  w.show();
  return app.exec();
}
