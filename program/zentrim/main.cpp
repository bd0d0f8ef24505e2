#include <QApplication>

#include "ZentrimApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    CZentrimApp theApp;
    theApp.InitInstance();
    return 0;
}
