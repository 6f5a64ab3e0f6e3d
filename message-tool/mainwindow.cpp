#include "mainwindow.h"

bool MainWindow::global[MainWindow::ToggleCount] = {};
