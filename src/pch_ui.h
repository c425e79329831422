#pragma once
// Precompiled for the shell, widgets and screens.
#include <QCoroTask>
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
